#pragma once
// LuaJIT's profiler, as the time bound of runs shares it. Compiled code
// never calls hooks; code compiled while the profiler watches its state
// looks, at every new source line, for the profiler's tick, and leaves for
// the interpreter when one came, where the tick's callback can arm the run's
// hook. There is one profiler for the process, and it watches one state at
// a time: the state of the innermost LuaJIT run of the thread that runs
// LuaJIT code (runs of one plugin never overlap across threads). A state
// that keeps its compiled code between runs (a pooled one) keeps the
// profiler after its run, parked, so that the next run costs nothing; the
// profiler leaves it only for another state, or when it closes or is given
// up, and at the latest as its plugin ends. Its ticks,
// which change the state's hooks, reach only the thread of the run it
// watches, and no thread while it is parked.
#include "script/lua_module.h"

namespace Plugin {

class ProfilerWatch {
 public:
  ProfilerWatch() = default;
  ProfilerWatch(const ProfilerWatch&) = delete;
  ProfilerWatch& operator=(const ProfilerWatch&) = delete;

  // The run on the state begins. False when the profiler is busy with a
  // run on another thread (or was lost to a fault): the run's compiled
  // code cannot be stopped then. park: the profiler stays after the run.
  bool begin(const LuaModule& lua, Lua::State* state, Lua::ProfileCallback tick, bool park);
  // The run ends; broken: its state faulted inside the library.
  void end(bool broken);

  // The state closes, or is given up: the profiler leaves it if it watches
  // it. broken: the state faulted inside the library. Called by a thread
  // that holds the state's plugin.
  static void forget(const LuaModule& lua, Lua::State* state, bool broken);
  // The library goes with its plugin: the profiler leaves whichever of its
  // states it watches, one given up included, so that nothing reaches the
  // library through it afterwards.
  static void forget(const LuaModule& lua);

 private:
  const LuaModule* lua_ = nullptr;
  Lua::State* state_ = nullptr;
  Lua::ProfileCallback tick_ = nullptr;
  bool park_ = false;
  // The outer run of this thread the profiler was taken from, to get it
  // back when this run ends.
  const LuaModule* outerLua_ = nullptr;
  Lua::State* outer_ = nullptr;
  Lua::ProfileCallback outerTick_ = nullptr;
  int outerRuns_ = 0;
};

}  // namespace Plugin
