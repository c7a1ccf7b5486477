#pragma once
// The pattern functions of the string library (find, match, gmatch, gsub)
// for the restricted state, where they stand in for the library's own. They
// match as the library does, but a match that backtracks past the run's
// time ends with the time-limit error, and one that nests deeper than a
// fixed bound fails with "pattern too complex" instead of running the
// thread out of stack. Results are built on the Lua stack, so what they
// hold counts against the state's memory limit.
#include "script/lua_module.h"

namespace Plugin {

// Replaces the four functions in the state's string table.
void installBoundedPatterns(const LuaModule& lua, Lua::State* state);

}  // namespace Plugin
