#include "script/run_watchdog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/thread.h"
#include "platform/os/thread_interrupt.h"
#include "script/run_bounds.h"
#include "system/code_budget.h"

namespace Plugin::RunWatchdog {

namespace {

// The states a thread lists at first; the list grows as they nest.
constexpr std::size_t kFirstStates = 16;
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

// A thread that runs Lua code. The watchdog reads its run under the
// watchdog's mutex; the thread's interrupt handler reads what it runs,
// which only the thread writes (but the run to stop): an entry before the
// depth that shows it. Trivially destructible, so that a handler never
// makes it.
struct Watched {
  std::int64_t deadline = 0;
  const System::CodeBudget* budget = nullptr;
  Platform::ThreadToken thread;
  bool listed = false;

  std::atomic<Entry*> entries{nullptr};  // the thread's t_entries
  std::size_t capacity = 0;
  std::atomic<std::size_t> depth{0};
  // The thread's runs, counted, and the one the watchdog asked to stop: an
  // interrupt that comes late finds another run and arms nothing.
  std::atomic<std::uint64_t> run{0};
  std::atomic<std::uint64_t> stop{0};
};
thread_local constinit Watched t_watched;
thread_local std::unique_ptr<Entry[]> t_entries;

// Makes room for twice the entries. An interrupt that comes meanwhile
// finds the old list whole: it goes only once the new one is in its place
// (a handler runs to its end before the thread goes on).
void growEntries(Watched& watched) {
  const std::size_t capacity = std::max(kFirstStates, watched.capacity * 2);
  auto bigger = std::make_unique<Entry[]>(capacity);
  std::copy_n(t_entries.get(), watched.capacity, bigger.get());
  watched.entries.store(bigger.get(), std::memory_order_release);
  watched.capacity = capacity;
  t_entries = std::move(bigger);
}

// On the interrupted thread: the run the watchdog asked to stop arms its
// states.
void armStates() {
  Watched& watched = t_watched;
  if (watched.stop.load(std::memory_order_relaxed) != watched.run.load(std::memory_order_relaxed)) return;
  const std::size_t depth = watched.depth.load(std::memory_order_acquire);
  const Entry* entries = watched.entries.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < depth; ++i) {
    const Entry& entry = entries[i];
    entry.lua->lua_sethook(entry.state, entry.hook, kStopMask, 1);
  }
}

class Watchdog {
 public:
  static Watchdog& get() {
    static Watchdog watchdog;
    return watchdog;
  }
  Watchdog() { Platform::setThreadInterruptHandler(&armStates); }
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
          // Asked again at every look: an arming may be lost (LuaJIT's
          // profiler puts its hook mask back after its callback), and a
          // run may set its hooks anew.
          run->stop.store(run->run.load(std::memory_order_relaxed), std::memory_order_relaxed);
          Platform::interruptThread(run->thread);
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
  Watched& watched = t_watched;
  Watchdog& watchdog = Watchdog::get();
  std::lock_guard lock(watchdog.mutex);
  watched.run.fetch_add(1, std::memory_order_relaxed);
  watched.deadline = deadline;
  watched.budget = budget;
  watched.thread = Platform::currentThreadToken();
  if (!watched.listed) watchdog.list(watched);
}

void end() {
  Watched& watched = t_watched;
  // Entries a fault left behind go with the run.
  watched.depth.store(0, std::memory_order_release);
  Watchdog& watchdog = Watchdog::get();
  std::lock_guard lock(watchdog.mutex);
  if (watched.listed) watchdog.unlist(watched);
  watched.budget = nullptr;
}

std::size_t enter(const LuaModule& lua, Lua::State* state, Lua::Hook hook) {
  Watched& watched = t_watched;
  const std::size_t depth = watched.depth.load(std::memory_order_relaxed);
  if (depth == watched.capacity) growEntries(watched);
  t_entries[depth] = {&lua, state, hook};
  watched.depth.store(depth + 1, std::memory_order_release);
  return depth;
}

void leave(std::size_t depth) {
  Watched& watched = t_watched;
  if (depth < watched.depth.load(std::memory_order_relaxed)) watched.depth.store(depth, std::memory_order_release);
}

}  // namespace Plugin::RunWatchdog
