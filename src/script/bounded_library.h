#pragma once
// The library of the restricted state: the standard functions, but none
// that reads a file (dofile, loadfile) or makes a finaliser (newproxy), load
// and loadstring that compile within the run's bound and refuse precompiled
// chunks (which can break the library's own checks; see bounded_load.h),
// and, for every library function that could work long in C out of reach of
// the instruction hook, a stand-in that looks at the run's time as it works:
// the pattern functions, table.sort (its comparisons), table.insert (its
// shifting), Lua 5.1's string.rep, table.remove and table.foreachi. Each
// stand-in sits under every name the state reaches the library's function
// by (Lua 5.1's string.gfind is its gmatch) and answers as the library in
// use answers, results and error messages alike; only the refused chunks
// and the bounds differ.
#include "script/lua_module.h"

namespace Plugin {

// The state has the base, table and string libraries open.
void installBoundedLibrary(const LuaModule& lua, Lua::State* state);

}  // namespace Plugin
