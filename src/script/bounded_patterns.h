#pragma once
// The pattern functions of the string library (find, match, gmatch, gsub)
// for the restricted state, where they stand in for the library's own. They
// answer as the library in use answers, results and messages, but a match
// that backtracks past the run's time ends with the time-limit error, and
// nesting takes no stack of the thread: LuaJIT's bound of 200 nested
// matches is kept, and in Lua 5.1, which has none, a match nests as deep
// as the state's memory allows. Results are built on the Lua stack, so what
// they hold counts against the state's memory limit.
#include "script/lua_module.h"

namespace Plugin {

int boundedFind(Lua::State* L);
int boundedMatch(Lua::State* L);
int boundedGmatch(Lua::State* L);
int boundedGsub(Lua::State* L);

}  // namespace Plugin
