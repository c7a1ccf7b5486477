#pragma once
// What the scheduler shared the machine among while a side ran: a thread
// reads the state of every task in /proc ten times a second and keeps, on
// average over the run, how many of the side's threads were runnable
// (running or waiting for a core), how many other runnable tasks shared
// its session's group, and how many other sessions had runnable tasks.
// Where the kernel schedules each session as a group (autogroup), a group
// is given the cores as one, whatever its threads: a side of 8 busy
// threads beside 6 busy sessions gets about 8/7 of a core at any load,
// and one busy thread about as much, so neither the load nor the side's
// threads alone say what it got. The watch is taken around each run and
// fed to the rules of peer_rounds.h. Its own CPU time (a few thousandths
// of a core) is counted apart, so that a side in this process can leave
// it out of its own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace SchedulerWatch {

// The averages over a run's samples; negative where nothing was sampled.
struct Shares {
  double threads = -1;      // the side's runnable threads
  double ownGroup = -1;     // other runnable tasks in the side's session
  double otherGroups = -1;  // other sessions with a runnable task
  int samples = 0;
};

// The kernel gives each session's tasks the cores as one group.
inline bool sessionGroups() {
  int enabled = 0;
  std::ifstream("/proc/sys/kernel/sched_autogroup_enabled") >> enabled;
  return enabled != 0;
}

namespace detail {

// A small file read whole into the buffer, ended by a zero; its length,
// or 0 when it cannot be read.
inline std::size_t readSmall(const char* path, char* buffer, std::size_t size) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  const ssize_t got = ::read(file, buffer, size - 1);
  ::close(file);
  if (got <= 0) return 0;
  buffer[got] = '\0';
  return static_cast<std::size_t>(got);
}

// A task is runnable when the state after its name, "(...)", is R.
inline bool runnable(const char* statPath) {
  char text[512];
  if (readSmall(statPath, text, sizeof text) == 0) return false;
  const char* close = std::strrchr(text, ')');
  return close != nullptr && close[1] == ' ' && close[2] == 'R';
}

// The group of a process ("/autogroup-12 nice 0" gives 12); -1 without one.
inline long groupOf(long pid) {
  char path[64], text[128];
  std::snprintf(path, sizeof path, "/proc/%ld/autogroup", pid);
  if (readSmall(path, text, sizeof text) == 0) return -1;
  const char* at = std::strstr(text, "autogroup-");
  return at ? std::strtol(at + 10, nullptr, 10) : -1;
}

inline long number(const char* name) {
  char* end = nullptr;
  const long n = std::strtol(name, &end, 10);
  return end != name && *end == '\0' ? n : -1;
}

}  // namespace detail

// Samples from construction until taken; `side` is the process whose
// threads are the side's (this process for ours), `skip` a thread of it
// that is not (the watch's own is never counted).
class Watch {
 public:
  explicit Watch(pid_t side, pid_t skip = 0) : side_(side), skip_(skip), ownGroup_(detail::groupOf(::getpid())) {
    thread_ = std::thread([this] { run(); });
  }
  ~Watch() { stop(); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Ends the sampling; the averages.
  Shares take() {
    stop();
    Shares s;
    s.samples = samples_;
    if (samples_ > 0) {
      s.threads = threads_ / samples_;
      s.ownGroup = own_ / samples_;
      s.otherGroups = others_ / samples_;
    }
    return s;
  }

  // The CPU seconds the watch's thread has spent.
  double cpuSeconds() const { return cpuNanoseconds_.load() / 1e9; }

 private:
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void run() {
    const pid_t self = static_cast<pid_t>(::gettid());
    std::unique_lock lock(mutex_);
    while (!stopped_) {
      lock.unlock();
      sample(self);
      timespec cpu{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      cpuNanoseconds_.store(cpu.tv_sec * 1000000000ll + cpu.tv_nsec);
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; });
    }
  }

  // One look at every task: the side's runnable threads, the other
  // runnable tasks of its session, and the other sessions with one.
  void sample(pid_t self) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return;
    int threads = 0, own = 0;
    std::set<long> others;
    char path[96];
    while (const dirent* entry = ::readdir(proc)) {
      const long pid = detail::number(entry->d_name);
      if (pid <= 0) continue;
      std::snprintf(path, sizeof path, "/proc/%ld/task", pid);
      DIR* tasks = ::opendir(path);
      if (tasks == nullptr) continue;
      int running = 0;
      while (const dirent* task = ::readdir(tasks)) {
        const long tid = detail::number(task->d_name);
        if (tid <= 0 || tid == self || (pid == side_ && tid == skip_)) continue;
        std::snprintf(path, sizeof path, "/proc/%ld/task/%ld/stat", pid, tid);
        if (detail::runnable(path)) ++running;
      }
      ::closedir(tasks);
      if (running == 0) continue;
      if (pid == side_) {
        threads += running;
        continue;
      }
      auto known = groups_.find(pid);
      if (known == groups_.end()) known = groups_.emplace(pid, detail::groupOf(pid)).first;
      if (known->second == ownGroup_)
        own += running;
      else
        others.insert(known->second);
    }
    ::closedir(proc);
    std::lock_guard lock(mutex_);
    ++samples_;
    threads_ += threads;
    own_ += own;
    others_ += static_cast<double>(others.size());
  }

  const pid_t side_, skip_;
  const long ownGroup_;
  std::map<long, long> groups_;  // of the processes seen, by pid
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  int samples_ = 0;
  double threads_ = 0, own_ = 0, others_ = 0;
  std::atomic<long long> cpuNanoseconds_{0};
  std::thread thread_;
};

}  // namespace SchedulerWatch
