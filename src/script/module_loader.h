#pragma once
// require's loaders of C modules, replaced in every full state: a module
// that the search path finds loads only when the user trusted it at the
// script scan (it sits beside a trusted script and was asked about);
// otherwise require reports it as not trusted. The all-in-one loader is
// gone, so that no module loads under another one's trust.
#include "script/lua_module.h"

namespace Plugin {

// The state's package library is open.
void installTrustedModuleLoaders(const LuaModule& lua, Lua::State* state);

}  // namespace Plugin
