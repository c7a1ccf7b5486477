#pragma once
// The bounds that keep a script from holding the program: every run has a
// time limit, checked by an instruction-count hook, and a restricted state
// has a memory limit, kept by its allocator. A run past either fails with a
// script error that names the limit, so its frame fails and the lock it
// rendered under is released.
//
// A script's own pcall cannot outlast the time limit: once it has passed,
// the hook raises its error at every instruction, and xpcall's handlers are
// no longer called. LuaJIT's compiled code never calls hooks, so its states
// run on its interpreter (the compiler is switched off when a state is
// made).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "script/lua_module.h"

namespace Plugin {

// How long one run may take.
inline constexpr std::chrono::seconds kScriptTimeLimit{10};
// What a restricted state may hold.
inline constexpr std::size_t kRestrictedMemoryLimit = std::size_t{256} << 20;

// The clock of the time limit, in nanoseconds. The default is the steady
// clock; a test may put another in its place. Returns the previous clock.
using ScriptClock = std::int64_t (*)();
ScriptClock setScriptClock(ScriptClock clock);

// Prepares a new state for bounded runs: switches LuaJIT's compiler off and
// makes xpcall skip a handler once the run's time is up. The base library
// is open.
void prepareBoundedState(const LuaModule& lua, Lua::State* state);

// The time limit of one protected call, from construction to destruction.
// Bounds nest: an inner run has its own, and the outer one's is back when
// it ends.
class RunBound {
 public:
  RunBound(const LuaModule& lua, Lua::State* state);
  ~RunBound();
  RunBound(const RunBound&) = delete;
  RunBound& operator=(const RunBound&) = delete;

  // Whether the run's time ran out.
  bool expired() const;
  // For a state broken by a fault: its hook is left as it is.
  void abandon() { abandoned_ = true; }

 private:
  const LuaModule& lua_;
  Lua::State* state_;
  const LuaModule* savedModule_;
  std::int64_t savedDeadline_;
  bool savedExpired_;
  bool abandoned_ = false;
};

// The memory limit of a restricted state, kept by an allocator that wraps
// the library's own (so LuaJIT keeps its placement of memory; a state made
// by luaL_newstate takes another allocator in both libraries).
//
// What the state's code makes outside its heap through the script
// functions (images, copies of pixels, text) counts against the same limit
// while it lives: the heap and those together stay below it.
class MemoryLimit {
 public:
  // Puts the limit on a state just made.
  static void install(const LuaModule& lua, Lua::State* state, std::size_t limit);
  // Whether an allocation of the state was refused for the limit.
  static bool reached(const LuaModule& lua, Lua::State* state);
  // Whether the state may take that many bytes more; false marks the limit
  // reached. A state without a limit may take any.
  static bool reserve(const LuaModule& lua, Lua::State* state, std::size_t bytes);
  // Counts the bytes from now on: while the owner lives, or, without one,
  // as long as the state. An owner counted already is not counted again.
  static void hold(const LuaModule& lua, Lua::State* state, std::size_t bytes, std::weak_ptr<const void> owner = {});
  // Closes the state and frees its limit.
  static void close(const LuaModule& lua, Lua::State* state);
};

// The texts of the script errors.
inline constexpr char kTimeLimitMessage[] = "script time limit exceeded.";
inline constexpr char kMemoryLimitMessage[] = "script memory limit exceeded.";

}  // namespace Plugin
