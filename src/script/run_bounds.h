#pragma once
// The bounds that keep a script from holding the program: script code has a
// time limit, and a restricted state has a memory limit, kept by its
// allocator. A run past either fails with a script error that names the
// limit, so its frame fails and the lock it rendered under is released.
//
// The time limit is one for a whole piece of work: the thread's code budget
// (system/code_budget.h), which a frame's runs share wherever they run; a
// run outside any budget has one of its own, which the runs nested in it
// share. It is kept by a count hook in the interpreter; in a state whose
// code LuaJIT compiles, by LuaJIT's profiler, whose ticks make compiled
// code leave to the interpreter, where the hook is then armed; and, where
// no instruction runs (one long instruction, library functions that call
// each other in C), by a watchdog (run_watchdog.h). Once the time is up
// every instruction and every call, of a Lua or a C function, fails, so a
// script that catches the error (pcall, a coroutine, xpcall's handler)
// cannot go on. Code whose budget an edit interrupted stops the same way,
// with its own message.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "script/lua_module.h"
#include "script/run_profiler.h"

namespace System {
class CodeBudget;
}

namespace Plugin {

// How long the script code of one piece of work may take.
inline constexpr std::chrono::seconds kScriptTimeLimit{10};
// What a restricted state may hold.
inline constexpr std::size_t kRestrictedMemoryLimit = std::size_t{256} << 20;

// The clock of the time limit, in nanoseconds. The default is the steady
// clock; a test may put another in its place. Returns the previous clock.
using ScriptClock = std::int64_t (*)();
ScriptClock setScriptClock(ScriptClock clock);
std::int64_t readScriptClock();

// Whether a state's code is compiled: only where the library can also make
// compiled code stop (LuaJIT with its profiler); elsewhere it is
// interpreted.
enum class Compiler { Off, On };

// Prepares a new state for bounded runs; the base library is open. Sets the
// compiler, makes xpcall skip its handler once the run's time is up and,
// where every coroutine has a hook of its own (Lua 5.1), makes a resumed
// coroutine run with the run's hook and its resumer stop once the time is
// up.
void prepareBoundedState(const LuaModule& lua, Lua::State* state, Compiler compiler);

// The time limit of one protected call, from construction to destruction.
// An outermost run (on its thread) spends from the thread's code budget;
// a nested one runs within what is left of its outer run's.
class RunBound {
 public:
  // compiler: what the state was prepared with.
  RunBound(const LuaModule& lua, Lua::State* state, Compiler compiler = Compiler::Off);
  ~RunBound();
  RunBound(const RunBound&) = delete;
  RunBound& operator=(const RunBound&) = delete;

  // Whether the run's time ran out or its budget was interrupted.
  bool expired() const;
  // Whether its budget was interrupted.
  bool interrupted() const;
  // For a state broken by a fault: its hook is left as it is, and nothing
  // arms it any more.
  void abandon();
  // For a state that runs again after this run: if the run met its bound,
  // its end makes sure the state's hooks still run (LuaJIT switches them
  // off for good where a hook's error is caught inside the library), and
  // sets lost where they cannot be made to: the state must not run again.
  void keepHooks(bool& lost) { lostHooks_ = &lost; }

  // For the engine's own library functions that work long without running
  // Lua code: true once the run's time is up (from then on every
  // instruction of the run fails). Reads the clock.
  static bool timeUp();
  // Raises the run's time-limit (or interrupted) error in the state.
  static int raiseTimeUp(Lua::State* state);

 private:
  void watchCode(Compiler compiler);
  void unwatchCode();

  const LuaModule& lua_;
  Lua::State* state_;
  const LuaModule* savedModule_;
  std::shared_ptr<System::CodeBudget> budget_;  // an outermost run's
  std::int64_t started_ = 0;
  ProfilerWatch profiler_;
  std::size_t watchDepth_ = 0;  // where the watchdog lists the state
  bool compilerOff_ = false;    // the profiler was busy: interpreted this time
  bool abandoned_ = false;
  bool* lostHooks_ = nullptr;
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
inline constexpr char kInterruptedMessage[] = "script interrupted.";

}  // namespace Plugin
