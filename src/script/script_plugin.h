#pragma once
// Script plugins: one per script language. Each Lua plugin loads its
// library on first use, keeps one Lua state per nesting depth (at most
// four) and runs the scripts of one thread at a time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/neighbours.h"
#include "script/lua_module.h"

namespace Plugin {

class ScriptPlugin : public Effect::MovementScriptPlugin {
 public:
  ScriptPlugin(std::wstring displayName, std::string languageName, std::wstring libraryFileName);
  ~ScriptPlugin() override;
  ScriptPlugin(const ScriptPlugin&) = delete;
  ScriptPlugin& operator=(const ScriptPlugin&) = delete;

  std::unique_ptr<Effect::MovementScriptInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                         const Effect::EffectItemNumber& item,
                                                                         const Render::SectionTime& position,
                                                                         const Render::RenderObject& context)
      override = 0;
  std::unique_ptr<Effect::EffectScriptInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                                     Render::RenderObject* context) override = 0;

  const std::wstring displayName;      // shown in the log only
  const std::string languageName;      // the key of the script service
  const std::wstring libraryFileName;  // the library the plugin loads
};

// A run's hold of its plugin. Runs of one plugin take its recursive mutex,
// so they never overlap across threads. A run nested in a run of another
// plugin must not wait out of order: plugins are ranked by creation, and a
// thread waits for a plugin's mutex only while it holds none of a higher
// rank. Out of order it only tries; when the mutex is busy the run goes on
// without it, in a Lua state of its own (detached), and waits for no one.
class PluginHold {
 public:
  PluginHold() = default;
  explicit PluginHold(class LuaBase& plugin);
  ~PluginHold();
  PluginHold(const PluginHold&) = delete;
  PluginHold& operator=(const PluginHold&) = delete;
  PluginHold(PluginHold&& other) noexcept;
  PluginHold& operator=(PluginHold&& other) noexcept;

  bool ownsLock() const { return lock_.owns_lock(); }
  void release();

 private:
  const LuaBase* plugin_ = nullptr;
  std::unique_lock<std::recursive_mutex> lock_;
};

class LuaBase : public ScriptPlugin {
 public:
  static constexpr std::size_t kMaxDepth = 4;

  LuaBase(std::wstring displayName, std::string languageName, std::wstring libraryFileName);
  // Closes the pooled states and frees the library.
  ~LuaBase() override;

  std::unique_ptr<Effect::MovementScriptInstance> createMovementInstance(const Effect::ScriptMovement& movement,
                                                                         const Effect::EffectItemNumber& item,
                                                                         const Render::SectionTime& position,
                                                                         const Render::RenderObject& context)
      override;
  std::unique_ptr<Effect::EffectScriptInstance> createEffectInstance(Effect::ScriptEffect& effect,
                                                                     Render::RenderObject* context) override;

  // The pooled state of the current nesting depth, made when the depth is
  // reached for the first time; the depth goes up by one. Callers hold the
  // mutex.
  Lua::State* createLuaState();
  // A state of its own with the base, table, string and math libraries
  // only, without file access, loading source text only and holding at
  // most kRestrictedMemoryLimit bytes; the caller gives it back with
  // releaseRestrictedState. At most kMaxDepth live on one thread.
  Lua::State* createLuaStateRestricted();
  void releaseRestrictedState(Lua::State* state, bool broken);
  // A state of its own like a pooled one, for a run that does not hold the
  // mutex (PluginHold); the caller closes it with releaseDetachedState. At
  // most kMaxDepth live on one thread.
  Lua::State* createLuaStateDetached();
  void releaseDetachedState(Lua::State* state, bool broken);
  // Gives back the state of the innermost depth. A state left broken by a
  // fault inside the library is never used again: its pool slot is made
  // anew on the next use (the broken state is abandoned, not closed).
  void releaseLuaState(bool broken);

  std::int32_t getDepth() const { return depth_; }
  std::size_t getPoolSize() const { return pool_.size(); }

  LuaModule module;
  std::recursive_mutex mutex;

 private:
  friend class PluginHold;
  Lua::State* newState(const char* place);
  // With every standard library, ready for bounded runs.
  Lua::State* newFullState(const char* place);
  void registerTables(Lua::State* state);

  // The lock order: lower ranks first.
  const std::uint32_t rank_;
  // Guards loading the library, which a detached run may do without the
  // plugin's mutex; taken last and never held while a script runs.
  std::mutex moduleMutex_;

  std::vector<Lua::State*> pool_;
  std::int32_t depth_ = 0;
};

// Lua 5.1.
class LuaScript final : public LuaBase {
 public:
  LuaScript();
};

// LuaJIT 2.1, the default language.
class LuaJitScript final : public LuaBase {
 public:
  LuaJitScript();
};

}  // namespace Plugin
