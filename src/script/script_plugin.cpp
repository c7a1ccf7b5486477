#include "script/script_plugin.h"

#include "effect/script_effect.h"
#include "script/script_functions.h"
#include "script/script_instance.h"
#include "system/exception.h"

namespace Plugin {

ScriptPlugin::ScriptPlugin(std::wstring displayName, std::string languageName, std::wstring libraryFileName)
    : displayName(std::move(displayName)),
      languageName(std::move(languageName)),
      libraryFileName(std::move(libraryFileName)) {}

ScriptPlugin::~ScriptPlugin() = default;

LuaBase::LuaBase(std::wstring displayName, std::string languageName, std::wstring libraryFileName)
    : ScriptPlugin(std::move(displayName), std::move(languageName), std::move(libraryFileName)) {}

LuaBase::~LuaBase() {
  if (module.isLoaded()) {
    for (Lua::State* state : pool_) {
      if (state != nullptr) module.lua_close(state);
    }
    module.freeModule();
  }
  pool_.clear();
  depth_ = 0;
}

std::unique_ptr<Effect::MovementScriptInstance> LuaBase::createMovementInstance(
    const Effect::ScriptMovement& movement, const Effect::EffectItemNumber& item,
    const Render::SectionTime& position, const Render::RenderObject& context) {
  return std::make_unique<LuaInstance>(*this, movement, item, position, context);
}

std::unique_ptr<Effect::EffectScriptInstance> LuaBase::createEffectInstance(Effect::ScriptEffect& effect,
                                                                            Render::RenderObject* context) {
  return std::make_unique<LuaInstance>(*this, effect, context);
}

void LuaBase::runExclusive(const std::function<void()>& f) {
  std::lock_guard<std::recursive_mutex> hold(mutex);
  f();
}

Lua::State* LuaBase::newState(const char* place) {
  module.loadModule(libraryFileName);
  Lua::State* state = module.luaL_newstate();
  if (state == nullptr) throw System::makeException(place, "luaL_newstate() failed.");
  return state;
}

void LuaBase::registerTables(Lua::State* state) {
  module.luaL_register(state, "_G", globalFunctionTable());
  module.luaL_register(state, "obj", objFunctionTable());
  module.lua_settop(state, 0);
}

Lua::State* LuaBase::createLuaState() {
  const auto d = static_cast<std::size_t>(depth_);
  if (d < pool_.size() && pool_[d] != nullptr) {
    ++depth_;
    return pool_[d];
  }
  if (d >= kMaxDepth) {
    throw System::makeException("Plugin::LuaBase::createLuaState", "lua recursive call limit exceeded.");
  }
  Lua::State* state = newState("Plugin::LuaBase::createLuaState");
  module.luaL_openlibs(state);
  registerTables(state);
  if (d < pool_.size()) {
    pool_[d] = state;
  } else {
    pool_.push_back(state);
  }
  ++depth_;
  return state;
}

Lua::State* LuaBase::createLuaStateRestricted() {
  Lua::State* state = newState("Plugin::LuaBase::createLuaStateRestricted");
  const struct {
    Lua::CFunction open;
    const char* name;
  } libraries[] = {
      {module.luaopen_base, ""},
      {module.luaopen_table, "table"},
      {module.luaopen_string, "string"},
      {module.luaopen_math, "math"},
  };
  for (const auto& library : libraries) {
    module.lua_pushcclosure(state, library.open, 0);
    module.lua_pushstring(state, library.name);
    module.lua_call(state, 1, 0);
  }
  registerTables(state);
  return state;
}

void LuaBase::releaseLuaState(bool broken) {
  if (depth_ <= 0) return;
  --depth_;
  // A state that faulted inside the library is abandoned, never closed:
  // closing it could fault again.
  if (broken && static_cast<std::size_t>(depth_) < pool_.size()) pool_[depth_] = nullptr;
}

LuaScript::LuaScript() : LuaBase(L"Lua5.1.4", "lua", L"liblua5.1.so.0") {}

LuaJitScript::LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", L"libluajit-5.1.so.2") {}

}  // namespace Plugin
