#pragma once
// How script functions meet the Lua library. Lua 5.1 leaves a function by
// longjmp on an error, which would skip the destructors of C++ objects; so
// a script function never lets Lua raise while it runs. Its argument checks
// and its errors unwind as C++ exceptions to the entry wrapper, and only
// there, with no C++ object left alive, does the library raise the Lua
// error: the argument error of the library's own check, the function's
// fixed message, or the text of a system exception.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "script/lua_api.h"

namespace Plugin {

// A misuse the script can repair, raised as a Lua error with the message.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
[[noreturn]] void raiseError(const char* message);

// The library's argument checks, deferred to the entry wrapper when they
// fail: luaL_checknumber, luaL_checkinteger and luaL_checklstring.
Lua::Number checkNumber(Lua::State* L, int argument);
Lua::Integer checkInteger(Lua::State* L, int argument);
const char* checkString(Lua::State* L, int argument, std::size_t* length = nullptr);
// The low 32 bits of an integer argument as a signed value.
std::int32_t checkInt32(Lua::State* L, int argument);

// Makes room for that many more values on the stack. Lua gives a C function
// only twenty free slots, and Lua 5.1 writes past the end of its stack when
// a function pushes more; more than the library can hold raises "too many
// results".
void reserveResults(Lua::State* L, std::int64_t count);

// Runs a script function, turning what it throws into a Lua error.
int callScriptFunction(Lua::State* L, int (*function)(Lua::State*));

// The entry of a script function as the Lua tables register it.
template <int (*F)(Lua::State*)>
int scriptEntry(Lua::State* L) {
  return callScriptFunction(L, F);
}

}  // namespace Plugin
