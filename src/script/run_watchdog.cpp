#include "script/run_watchdog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/thread.h"
#include "script/run_bounds.h"
#include "system/code_budget.h"

namespace Plugin::RunWatchdog {

namespace {

// Nested runs and coroutines deeper than this are not armed from outside
// (their own count hooks still look at the clock).
constexpr std::size_t kMaxStates = 64;
// How soon an interrupted budget is seen.
constexpr std::chrono::milliseconds kPoll{20};
// How long the watchdog goes on looking once no run is watched, before it
// sleeps until the next: runs come one after another, and each need not
// wake it.
constexpr std::chrono::seconds kLinger{1};

struct Entry {
  const LuaModule* lua;
  Lua::State* state;
  Lua::Hook hook;
};

// A thread's run as the watchdog sees it; written by its thread under the
// watchdog's mutex.
struct Watched {
  std::int64_t deadline = 0;
  const System::CodeBudget* budget = nullptr;
  std::size_t depth = 0;
  bool listed = false;
  Entry entries[kMaxStates];
};

thread_local Watched t_watched;

class Watchdog {
 public:
  static Watchdog& get() {
    static Watchdog watchdog;
    return watchdog;
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // With the mutex held.
  void list(Watched& watched) {
    watched.listed = true;
    runs_.push_back(&watched);
    if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
    if (sleeping_) wake_.notify_all();
  }
  void unlist(Watched& watched) {
    watched.listed = false;
    runs_.erase(std::remove(runs_.begin(), runs_.end(), &watched), runs_.end());
  }

  std::mutex mutex;

 private:
  void watch() {
    Platform::setThreadName("ScriptWatchdog");
    std::unique_lock lock(mutex);
    auto lastRun = std::chrono::steady_clock::now();
    while (!stopping_) {
      if (runs_.empty()) {
        if (std::chrono::steady_clock::now() - lastRun < kLinger) {
          wake_.wait_for(lock, kPoll);
          continue;
        }
        sleeping_ = true;
        wake_.wait(lock);
        sleeping_ = false;
        continue;
      }
      lastRun = std::chrono::steady_clock::now();
      const std::int64_t now = readScriptClock();
      auto next = std::chrono::duration_cast<std::chrono::nanoseconds>(kPoll).count();
      for (Watched* run : runs_) {
        if (now >= run->deadline || (run->budget != nullptr && run->budget->interrupted())) {
          // Armed again at every look: a run may set its hooks anew.
          for (std::size_t i = 0; i < std::min(run->depth, kMaxStates); ++i) {
            const Entry& entry = run->entries[i];
            entry.lua->lua_sethook(entry.state, entry.hook, Lua::kMaskCount, 1);
          }
        } else {
          next = std::min(next, run->deadline - now);
        }
      }
      wake_.wait_for(lock, std::chrono::nanoseconds(std::max<std::int64_t>(next, 1'000'000)));
    }
  }

  std::condition_variable wake_;
  std::vector<Watched*> runs_;
  bool stopping_ = false;
  // Waits for a run to be listed: only then does a new run wake it (a
  // watchdog woken at every run would cost each run a switch).
  bool sleeping_ = false;
  std::thread thread_;
};

}  // namespace

void begin(std::int64_t deadline, const System::CodeBudget* budget) {
  Watchdog& watchdog = Watchdog::get();
  std::lock_guard lock(watchdog.mutex);
  t_watched.deadline = deadline;
  t_watched.budget = budget;
  t_watched.depth = 0;
}

void end() {
  Watchdog& watchdog = Watchdog::get();
  std::lock_guard lock(watchdog.mutex);
  if (t_watched.listed) watchdog.unlist(t_watched);
  t_watched.depth = 0;
  t_watched.budget = nullptr;
}

void enter(const LuaModule& lua, Lua::State* state, Lua::Hook hook) {
  Watchdog& watchdog = Watchdog::get();
  std::lock_guard lock(watchdog.mutex);
  if (t_watched.depth < kMaxStates) t_watched.entries[t_watched.depth] = {&lua, state, hook};
  ++t_watched.depth;
  if (!t_watched.listed) watchdog.list(t_watched);
}

void leave() {
  Watchdog& watchdog = Watchdog::get();
  std::lock_guard lock(watchdog.mutex);
  if (t_watched.depth > 0) --t_watched.depth;
}

}  // namespace Plugin::RunWatchdog
