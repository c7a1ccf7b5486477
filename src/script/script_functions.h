#pragma once
// The function tables every Lua state receives: the entries of the global
// table and of the table obj, in registration order, each ended by a null
// entry.
#include "script/lua_api.h"

namespace Plugin {

const Lua::Reg* globalFunctionTable();
const Lua::Reg* objFunctionTable();

}  // namespace Plugin
