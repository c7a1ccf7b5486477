#pragma once
// require's loaders of files, replaced in every full state. A Lua module
// that package.path finds is compiled within the run's bound, as every
// chunk is (bounded_load.h), and otherwise loads as the library's own
// loader loads it. A C module that package.cpath finds loads only when the
// user trusted it at the script scan (it sits beside a trusted script and
// was asked about); otherwise require reports it as not trusted. The
// all-in-one loader is gone, so that no module loads under another one's
// trust.
#include "script/lua_module.h"

namespace Plugin {

// The state's package library is open.
void installTrustedModuleLoaders(const LuaModule& lua, Lua::State* state);

}  // namespace Plugin
