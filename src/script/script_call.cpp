#include "script/script_call.h"

#include <climits>
#include <exception>

#include "script/script_instance.h"

namespace Plugin {

namespace {

enum class Check { Number, Integer, String };

// A failed argument check on its way to the entry wrapper.
struct ArgumentCheck {
  int argument;
  Check check;
};

// The message of the error being raised: it must outlive the frames that
// the library leaves by longjmp.
thread_local std::string t_message;

const LuaModule& lua() { return *currentModule; }

}  // namespace

void raiseError(const char* message) { throw ScriptError(message); }

Lua::Number checkNumber(Lua::State* L, int argument) {
  if (lua().lua_isnumber(L, argument) == 0) throw ArgumentCheck{argument, Check::Number};
  return lua().lua_tonumber(L, argument);
}

Lua::Integer checkInteger(Lua::State* L, int argument) {
  if (lua().lua_isnumber(L, argument) == 0) throw ArgumentCheck{argument, Check::Integer};
  return lua().lua_tointeger(L, argument);
}

const char* checkString(Lua::State* L, int argument, std::size_t* length) {
  if (lua().lua_isstring(L, argument) == 0) throw ArgumentCheck{argument, Check::String};
  return lua().lua_tolstring(L, argument, length);
}

std::int32_t checkInt32(Lua::State* L, int argument) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(checkInteger(L, argument)));
}

void reserveResults(Lua::State* L, std::int64_t count) {
  if (count <= 0) return;
  if (count > INT_MAX || lua().lua_checkstack(L, static_cast<int>(count)) == 0) raiseError("too many results");
}

int callScriptFunction(Lua::State* L, int (*function)(Lua::State*)) {
  bool argumentFailed = false;
  ArgumentCheck failed{0, Check::Number};
  try {
    return function(L);
  } catch (const ArgumentCheck& check) {
    argumentFailed = true;
    failed = check;
  } catch (const std::exception& e) {
    t_message = e.what();
  } catch (...) {
    // LuaJIT raises its errors as foreign exceptions through C++ frames:
    // they are the library's, and must go on.
    if (std::current_exception() == nullptr) throw;
    t_message = "unknown exception";
  }
  // Nothing of C++ lives from here on: the library may leave by longjmp.
  const LuaModule& module = lua();
  if (argumentFailed) {
    switch (failed.check) {
      case Check::Number: module.luaL_checknumber(L, failed.argument); break;
      case Check::Integer: module.luaL_checkinteger(L, failed.argument); break;
      case Check::String: module.luaL_checklstring(L, failed.argument, nullptr); break;
    }
    t_message = "bad argument";
  }
  return module.luaL_error(L, "%s", t_message.c_str());
}

}  // namespace Plugin
