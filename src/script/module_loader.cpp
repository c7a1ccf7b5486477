#include "script/module_loader.h"

#include <algorithm>
#include <string>

#include "effect/effect_service.h"
#include "script/script_instance.h"
#include "system/file.h"
#include "system/text.h"

namespace Plugin {

namespace {

bool trusted(const std::string& path) {
  const Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr && registry->isTrustedModule(System::fromNativePath(path));
}

// Searches package.cpath (the package table at index 2) for the module.
// Leaves one value: the module's opener (result 1), a text of what was
// searched (result 0), or the error of a file that would not load
// (result -1).
int findModule(const LuaModule& lua, Lua::State* L, const char* name) {
  std::string file = name;
  std::replace(file.begin(), file.end(), '.', '/');
  lua.lua_getfield(L, 2, "cpath");
  const char* value = lua.lua_tolstring(L, -1, nullptr);
  const std::string templates = value != nullptr ? value : "";
  lua.pop(L, 1);
  std::string searched;
  for (std::size_t start = 0; start <= templates.size();) {
    std::size_t end = templates.find(';', start);
    if (end == std::string::npos) end = templates.size();
    std::string candidate = templates.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    for (std::size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + file.size())) {
      candidate.replace(at, 1, file);
    }
    if (!System::File::isFile(System::fromNativePath(candidate))) {
      searched += "\n\tno file '" + candidate + "'";
      continue;
    }
    if (!trusted(candidate)) {
      searched += "\n\tfile '" + candidate + "' is not trusted";
      break;
    }
    // The opener's name as Lua's own loader makes it: the part after a
    // hyphen, dots as underscores.
    std::string symbol = name;
    if (const std::size_t mark = symbol.find('-'); mark != std::string::npos) symbol.erase(0, mark + 1);
    std::replace(symbol.begin(), symbol.end(), '.', '_');
    lua.lua_getfield(L, 2, "loadlib");
    lua.lua_pushstring(L, candidate.c_str());
    lua.lua_pushstring(L, ("luaopen_" + symbol).c_str());
    lua.lua_call(L, 2, 2);
    if (lua.lua_type(L, -2) != Lua::kTypeNil) {
      lua.pop(L, 1);
      return 1;
    }
    const char* problem = lua.lua_tolstring(L, -1, nullptr);
    const std::string text = "error loading module '" + std::string(name) + "' from file '" + candidate + "':\n\t" +
                             (problem != nullptr ? problem : "");
    lua.pop(L, 2);
    lua.lua_pushstring(L, text.c_str());
    return -1;
  }
  lua.lua_pushstring(L, searched.c_str());
  return 0;
}

int trustedModuleLoader(Lua::State* L) {
  const LuaModule& lua = *currentModule;
  const char* name = lua.luaL_checklstring(L, 1, nullptr);
  lua.lua_settop(L, 1);
  lua.lua_getfield(L, Lua::kGlobalsIndex, "package");
  if (findModule(lua, L, name) >= 0) return 1;
  // Raised here, where no object waits for its destructor.
  return lua.luaL_error(L, "%s", lua.lua_tolstring(L, -1, nullptr));
}

int noModuleLoader(Lua::State*) { return 0; }

}  // namespace

void installTrustedModuleLoaders(const LuaModule& lua, Lua::State* state) {
  lua.lua_getfield(state, Lua::kGlobalsIndex, "package");
  if (lua.lua_type(state, -1) == Lua::kTypeTable) {
    lua.lua_getfield(state, -1, "loaders");
    if (lua.lua_type(state, -1) == Lua::kTypeTable) {
      lua.lua_pushnumber(state, 3);
      lua.lua_pushcclosure(state, &trustedModuleLoader, 0);
      lua.lua_settable(state, -3);
      lua.lua_pushnumber(state, 4);
      lua.lua_pushcclosure(state, &noModuleLoader, 0);
      lua.lua_settable(state, -3);
    }
    lua.pop(state, 1);
  }
  lua.pop(state, 1);
}

}  // namespace Plugin
