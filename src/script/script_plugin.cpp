#include "script/script_plugin.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "effect/script_effect.h"
#include "script/script_functions.h"
#include "script/module_loader.h"
#include "script/run_bounds.h"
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

// Code a project carries may read no file and may load only source text:
// dofile and loadfile go, load and loadstring refuse precompiled chunks
// (which can break the library's own checks).
constexpr char kSourceOnly[] =
    "local rawload, rawloadstring, type, byte, error = load, loadstring, type, string.byte, error\n"
    "local refused = 'binary chunks are not accepted'\n"
    "local function binary(s) return type(s) == 'string' and byte(s, 1) == 27 end\n"
    "dofile, loadfile = nil, nil\n"
    "loadstring = function(s, ...)\n"
    "  if binary(s) then return nil, refused end\n"
    "  return rawloadstring(s, ...)\n"
    "end\n"
    "load = function(chunk, ...)\n"
    "  if type(chunk) ~= 'function' then\n"
    "    if binary(chunk) then return nil, refused end\n"
    "    return rawload(chunk, ...)\n"
    "  end\n"
    "  local first = true\n"
    "  return rawload(function()\n"
    "    local piece = chunk()\n"
    "    if first and type(piece) == 'string' and piece ~= '' then\n"
    "      first = false\n"
    "      if byte(piece, 1) == 27 then error(refused, 0) end\n"
    "    end\n"
    "    return piece\n"
    "  end, ...)\n"
    "end\n";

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
  Lua::State* state = newFullState("Plugin::LuaBase::createLuaState");
  if (d < pool_.size()) {
    pool_[d] = state;
  } else {
    pool_.push_back(state);
  }
  ++depth_;
  return state;
}

Lua::State* LuaBase::newFullState(const char* place) {
  Lua::State* state = newState(place);
  try {
    module.luaL_openlibs(state);
    installTrustedModuleLoaders(module, state);
    prepareBoundedState(module, state);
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
    if (module.luaL_loadstring(state, kSourceOnly) != 0) {
      throw System::makeException("Plugin::LuaBase::createLuaStateRestricted", "luaL_loadstring() failed.");
    }
    module.lua_call(state, 0, 0);
    prepareBoundedState(module, state);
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
  Lua::State* state = newFullState("Plugin::LuaBase::createLuaState");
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
  // A state that faulted inside the library is abandoned, never closed:
  // closing it could fault again.
  if (broken && static_cast<std::size_t>(depth_) < pool_.size()) pool_[depth_] = nullptr;
}

LuaScript::LuaScript() : LuaBase(L"Lua5.1.4", "lua", L"liblua5.1.so.0") {}

LuaJitScript::LuaJitScript() : LuaBase(L"LuaJIT2.1", "luaJIT", L"libluajit-5.1.so.2") {}

}  // namespace Plugin
