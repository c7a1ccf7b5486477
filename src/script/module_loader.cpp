#include "script/module_loader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "effect/effect_service.h"
#include "script/bounded_load.h"
#include "script/script_instance.h"
#include "system/file.h"
#include "system/text.h"

namespace Plugin {

namespace {

bool trusted(const std::string& path) {
  const Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr && registry->isTrustedModule(System::fromNativePath(path));
}

// Searches the templates of package[field] (the package table at index 2)
// for the module's file, as the library searches: the first for which
// found holds. Pushes what was searched, each candidate that failed on a
// line, and gives the candidate, or an empty text when none holds.
std::string findFile(const LuaModule& lua, Lua::State* L, const char* name, const char* field,
                     bool (*found)(const std::string&)) {
  std::string file = name;
  std::replace(file.begin(), file.end(), '.', '/');
  lua.lua_getfield(L, 2, field);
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
    if (found(candidate)) {
      lua.lua_pushstring(L, searched.c_str());
      return candidate;
    }
    searched += "\n\tno file '" + candidate + "'";
  }
  lua.lua_pushstring(L, searched.c_str());
  return {};
}

bool isFile(const std::string& path) { return System::File::isFile(System::fromNativePath(path)); }

// Whether the library would read the file: it opens.
bool opens(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// "error loading module '<name>' from file '<path>':\n\t<problem>", in
// place of the problem at the top.
void pushLoadError(const LuaModule& lua, Lua::State* L, const char* name, const std::string& path) {
  const char* problem = lua.lua_tolstring(L, -1, nullptr);
  const std::string text = "error loading module '" + std::string(name) + "' from file '" + path + "':\n\t" +
                           (problem != nullptr ? problem : "");
  lua.pop(L, 1);
  lua.lua_pushstring(L, text.c_str());
}

// Searches package.cpath (the package table at index 2) for the module.
// Leaves one value: the module's opener (result 1), a text of what was
// searched (result 0), or the error of a file that would not load
// (result -1).
int findModule(const LuaModule& lua, Lua::State* L, const char* name) {
  const std::string candidate = findFile(lua, L, name, "cpath", &isFile);
  if (candidate.empty()) return 0;
  if (!trusted(candidate)) {
    lua.lua_pushstring(L, ("\n\tfile '" + candidate + "' is not trusted").c_str());
    lua.lua_concat(L, 2);
    return 0;
  }
  lua.pop(L, 1);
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
  pushLoadError(lua, L, name, candidate);
  lua.lua_replace(L, -2);
  return -1;
}

int trustedModuleLoader(Lua::State* L) {
  const LuaModule& lua = *currentModule;
  const char* name = lua.luaL_checklstring(L, 1, nullptr);
  lua.lua_settop(L, 1);
  lua.lua_pushvalue(L, Lua::upvalue(1));
  if (findModule(lua, L, name) >= 0) return 1;
  // Raised here, where no object waits for its destructor.
  return lua.luaL_error(L, "%s", lua.lua_tolstring(L, -1, nullptr));
}

// Searches package.path for a Lua module and compiles it within the run's
// bound. Leaves the compiled chunk (true) or what was searched (true), or
// the load error (false).
bool findLuaModule(const LuaModule& lua, Lua::State* L, const char* name) {
  const std::string path = findFile(lua, L, name, "path", &opens);
  if (path.empty()) return true;
  lua.pop(L, 1);
  if (loadFile(lua, L, path.c_str()) == 0) return true;
  pushLoadError(lua, L, name, path);
  return false;
}

int luaModuleLoader(Lua::State* L) {
  const LuaModule& lua = *currentModule;
  const char* name = lua.luaL_checklstring(L, 1, nullptr);
  lua.lua_settop(L, 1);
  lua.lua_pushvalue(L, Lua::upvalue(1));
  lua.lua_getfield(L, 2, "path");
  const bool text = lua.lua_isstring(L, -1) != 0;
  lua.pop(L, 1);
  if (!text) return lua.luaL_error(L, "'package.path' must be a string");
  if (findLuaModule(lua, L, name)) return 1;
  return lua.luaL_error(L, "%s", lua.lua_tolstring(L, -1, nullptr));
}

int noModuleLoader(Lua::State*) { return 0; }

}  // namespace

void installTrustedModuleLoaders(const LuaModule& lua, Lua::State* state) {
  lua.lua_getfield(state, Lua::kGlobalsIndex, "package");
  if (lua.lua_type(state, -1) == Lua::kTypeTable) {
    lua.lua_getfield(state, -1, "loaders");
    if (lua.lua_type(state, -1) == Lua::kTypeTable) {
      // Each loader reads the package table it was made with, as the
      // library's own do, whatever the script makes of the global.
      const struct {
        int index;
        Lua::CFunction loader;
      } loaders[] = {{2, &luaModuleLoader}, {3, &trustedModuleLoader}, {4, &noModuleLoader}};
      for (const auto& entry : loaders) {
        lua.lua_pushnumber(state, entry.index);
        lua.lua_pushvalue(state, -3);
        lua.lua_pushcclosure(state, entry.loader, 1);
        lua.lua_settable(state, -3);
      }
    }
    lua.pop(state, 1);
  }
  lua.pop(state, 1);
}

}  // namespace Plugin
