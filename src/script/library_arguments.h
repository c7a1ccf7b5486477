#pragma once
// Integer arguments read as the library in use reads them, for the engine's
// stand-ins of its functions: both take the integer with the library's own
// luaL_checkinteger (a string that reads as a number counts, and a missing
// argument gets the library's message), then narrow it to 32 bits in the
// way of the function they stand in for.
#include <cstdint>

#include "script/lua_api.h"

namespace Plugin {

// Lua 5.1's luaL_checkint, and the luaL_optint both libraries' gsub uses:
// the low 32 bits.
inline std::int32_t lowBits(Lua::Integer value) { return static_cast<std::int32_t>(value); }

// LuaJIT's own argument reader (find's start, rep's count, insert's
// position): a number outside the 32-bit range reads as the lowest one.
inline std::int32_t saturatedLow(Lua::Integer value) {
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<std::int32_t>(value) : INT32_MIN;
}

}  // namespace Plugin
