#include "script/script_plugin.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "effect/script_effect.h"
#include "script/bounded_library.h"
#include "script/bounded_load.h"
#include "script/module_loader.h"
#include "script/run_bounds.h"
#include "script/script_functions.h"
#include "script/script_instance.h"
#include "system/exception.h"

namespace Plugin {

ScriptPlugin::ScriptPlugin(std::wstring displayName, std::string languageName, std::wstring libraryFileName)
    : displayName(std::move(displayName)),
      languageName(std::move(languageName)),
      libraryFileName(std::move(libraryFileName)) {}

ScriptPlugin::~ScriptPlugin() = default;

namespace {

std::atomic<std::uint32_t> g_nextRank{0};

// The plugins whose mutex this thread holds, innermost last (a plugin
// appears once per hold).
thread_local std::vector<const LuaBase*> t_held;
// The detached and the restricted states living on this thread. Runs nest
// through script functions that draw other objects, each a level deeper
// on the thread's stack, so every kind of state is bounded.
thread_local std::size_t t_detached = 0;
thread_local std::size_t t_restricted = 0;

}  // namespace

PluginHold::PluginHold(LuaBase& plugin) : plugin_(&plugin) {
  const bool mayWait = std::none_of(t_held.begin(), t_held.end(), [&plugin](const LuaBase* held) {
    return held != &plugin && held->rank_ > plugin.rank_;
  });
  const bool holding = std::find(t_held.begin(), t_held.end(), &plugin) != t_held.end();
  if (mayWait || holding) {
    lock_ = std::unique_lock<std::recursive_mutex>(plugin.mutex);
  } else {
    lock_ = std::unique_lock<std::recursive_mutex>(plugin.mutex, std::try_to_lock);
  }
  if (lock_.owns_lock()) t_held.push_back(&plugin);
}

PluginHold::~PluginHold() { release(); }

PluginHold::PluginHold(PluginHold&& other) noexcept
    : plugin_(std::exchange(other.plugin_, nullptr)), lock_(std::move(other.lock_)) {}

PluginHold& PluginHold::operator=(PluginHold&& other) noexcept {
  if (this != &other) {
    release();
    plugin_ = std::exchange(other.plugin_, nullptr);
    lock_ = std::move(other.lock_);
  }
  return *this;
}

void PluginHold::release() {
  if (lock_.owns_lock()) {
    const auto found = std::find(t_held.rbegin(), t_held.rend(), plugin_);
    if (found != t_held.rend()) t_held.erase(std::next(found).base());
    lock_.unlock();
  }
  plugin_ = nullptr;
}

LuaBase::LuaBase(std::wstring displayName, std::string languageName, std::wstring libraryFileName)
    : ScriptPlugin(std::move(displayName), std::move(languageName), std::move(libraryFileName)),
      rank_(g_nextRank.fetch_add(1)) {}

LuaBase::~LuaBase() {
  if (module.isLoaded()) {
    // Finalisers that run as the states close call the engine's functions.
    LuaModule* const saved = std::exchange(currentModule, &module);
    ProfilerWatch::forget(module);
    for (Lua::State* state : pool_) {
      if (state != nullptr) module.lua_close(state);
    }
    currentModule = saved;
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

Lua::State* LuaBase::newState(const char* place) {
  {
    std::lock_guard<std::mutex> loading(moduleMutex_);
    module.loadModule(libraryFileName);
  }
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
  Lua::State* state = newFullState("Plugin::LuaBase::createLuaState", Compiler::On);
  if (d < pool_.size()) {
    pool_[d] = state;
  } else {
    pool_.push_back(state);
  }
  ++depth_;
  return state;
}

Lua::State* LuaBase::newFullState(const char* place, Compiler compiler) {
  Lua::State* state = newState(place);
  try {
    module.luaL_openlibs(state);
    installBoundedLoaders(module, state, Chunks::Any);
    installTrustedModuleLoaders(module, state);
    prepareBoundedState(module, state, compiler);
    registerTables(state);
  } catch (...) {
    module.lua_close(state);
    throw;
  }
  return state;
}

Lua::State* LuaBase::createLuaStateRestricted() {
  if (t_restricted >= kMaxDepth) {
    throw System::makeException("Plugin::LuaBase::createLuaStateRestricted", "lua recursive call limit exceeded.");
  }
  Lua::State* state = newState("Plugin::LuaBase::createLuaStateRestricted");
  MemoryLimit::install(module, state, kRestrictedMemoryLimit);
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
  try {
    installBoundedLibrary(module, state);
    prepareBoundedState(module, state, Compiler::Off);
    registerTables(state);
  } catch (...) {
    MemoryLimit::close(module, state);
    throw;
  }
  ++t_restricted;
  return state;
}

void LuaBase::releaseRestrictedState(Lua::State* state, bool broken) {
  --t_restricted;
  // A state that faulted inside the library is abandoned, never closed.
  if (!broken) MemoryLimit::close(module, state);
}

Lua::State* LuaBase::createLuaStateDetached() {
  if (t_detached >= kMaxDepth) {
    throw System::makeException("Plugin::LuaBase::createLuaState", "lua recursive call limit exceeded.");
  }
  // Only a run that holds the plugin compiles: LuaJIT's one profiler, which
  // stops compiled code, is busy with such runs.
  Lua::State* state = newFullState("Plugin::LuaBase::createLuaState", Compiler::Off);
  ++t_detached;
  return state;
}

void LuaBase::releaseDetachedState(Lua::State* state, bool broken) {
  --t_detached;
  // A state that faulted inside the library is abandoned, never closed.
  if (!broken) module.lua_close(state);
}

void LuaBase::releaseLuaState(bool broken) {
  if (depth_ <= 0) return;
  --depth_;
  // A state that faulted inside the library, or whose hooks no longer run,
  // is given up, never closed: closing it could fault again, or run
  // finalisers that nothing bounds. The profiler parked on it leaves it.
  if (!broken || static_cast<std::size_t>(depth_) >= pool_.size()) return;
  ProfilerWatch::forget(module, std::exchange(pool_[depth_], nullptr), true);
}

LuaScript::LuaScript() : LuaBase(L"Lua5.1.4", "lua", L"liblua5.1.so.0") {}

LuaJitScript::LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", L"libluajit-5.1.so.2") {}

}  // namespace Plugin
