#include "script/run_profiler.h"

#include <exception>
#include <mutex>
#include <thread>

#include "platform/os/guard.h"
#include "platform/os/thread_interrupt.h"
#include "system/exception.h"

namespace Plugin {

namespace {

// 'l': compiled code looks for a tick at every new source line; a tick
// comes every 10 ms of the process's time.
constexpr char kMode[] = "li10";

struct Watched {
  const LuaModule* lua = nullptr;
  Lua::State* state = nullptr;
  Lua::ProfileCallback tick = nullptr;
  std::thread::id thread;
  int runs = 0;  // runs going on on the state; none while parked
};

std::mutex g_mutex;
Watched g_watched;
// Stopping the profiler on a broken state faulted: the profiler is lost,
// and no compiled code can be stopped any more.
bool g_lost = false;

// Starts the profiler on the state, for a run of the calling thread: its
// ticks reach this thread alone.
void start(const LuaModule& lua, Lua::State* state, Lua::ProfileCallback tick) {
  // A tick already on its way when the profiler stops would end the process.
  Platform::absorbStraySignal(Platform::StraySignal::ProfilerTick);
  lua.luaJIT_profile_start(state, kMode, tick, nullptr);
  Platform::routeProfilerTicks();
  Platform::takeProfilerTicks();
}

// The state's compiled code goes with the profiler.
void stop(const LuaModule& lua, Lua::State* state, bool broken) {
  Platform::dropProfilerTicks();
  if (!broken) {
    lua.luaJIT_profile_stop(state);
    return;
  }
  try {
    System::guardedCall("luaJIT_profile_stop", "Plugin::ProfilerWatch::end", [&] { lua.luaJIT_profile_stop(state); });
  } catch (const std::exception&) {
    g_lost = true;
  }
}

}  // namespace

bool ProfilerWatch::begin(const LuaModule& lua, Lua::State* state, Lua::ProfileCallback tick, bool park) {
  std::lock_guard lock(g_mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (g_lost || (g_watched.state != state && g_watched.runs > 0 && g_watched.thread != self)) return false;
  lua_ = &lua;
  state_ = state;
  tick_ = tick;
  park_ = park;
  if (g_watched.state == state) {
    ++g_watched.runs;
    g_watched.thread = self;
    Platform::takeProfilerTicks();
    return true;
  }
  if (g_watched.state != nullptr) {
    // An outer run of this thread waits in a call of a script function
    // here, not in compiled code: its traces may go, and it gets the
    // profiler back after this run.
    if (g_watched.runs > 0) {
      outerLua_ = g_watched.lua;
      outer_ = g_watched.state;
      outerTick_ = g_watched.tick;
      outerRuns_ = g_watched.runs;
    }
    stop(*g_watched.lua, g_watched.state, false);
  }
  start(lua, state, tick);
  g_watched = {&lua, state, tick, self, 1};
  return true;
}

void ProfilerWatch::end(bool broken) {
  if (state_ == nullptr) return;
  std::lock_guard lock(g_mutex);
  if (g_watched.state != state_) return;
  if (--g_watched.runs > 0) return;
  if (park_ && !broken && outer_ == nullptr) {
    // Parked, the state runs no code: its ticks go nowhere.
    Platform::dropProfilerTicks();
    return;
  }
  stop(*lua_, state_, broken);
  g_watched = {};
  if (outer_ == nullptr) return;
  if (g_lost) {
    // Nothing can stop the outer run's compiled code any more: it goes on
    // interpreted.
    outerLua_->interpretOnly(outer_);
    return;
  }
  start(*outerLua_, outer_, outerTick_);
  g_watched = {outerLua_, outer_, outerTick_, std::this_thread::get_id(), outerRuns_};
}

void ProfilerWatch::forget(const LuaModule& lua, Lua::State* state, bool broken) {
  std::lock_guard lock(g_mutex);
  if (g_watched.state != state) return;
  stop(lua, state, broken);
  g_watched = {};
}

void ProfilerWatch::forget(const LuaModule& lua) {
  std::lock_guard lock(g_mutex);
  if (g_watched.lua != &lua) return;
  // The state may be one given up: stopped as a broken one is.
  stop(lua, g_watched.state, true);
  g_watched = {};
}

}  // namespace Plugin
