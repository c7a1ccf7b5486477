#include "platform/os/ui_thread.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/eventfd.h"
#include "platform/os/wait.h"

namespace Platform::UiThread {

namespace {

using Clock = std::chrono::steady_clock;

struct SendRecord {
  Task task;
  std::unique_ptr<EventObject> finished;
  // Written by the user-interface thread before `finished` is set.
  bool ran = false;
  std::exception_ptr error;
};

struct ThreadTimer {
  std::uintptr_t id;
  std::chrono::milliseconds interval;
  Clock::time_point due;
  TimerProc proc;
};

struct Queue {
  Queue()
      : postedFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        sentFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        timerFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

  std::mutex mutex;
  std::atomic<std::thread::id> owner{};
  bool bound = false;
  std::deque<Task> posted;
  std::deque<std::shared_ptr<SendRecord>> sent;
  const int postedFd;
  const int sentFd;
  const int timerFd;
  // Touched by the bound thread only.
  std::vector<ThreadTimer> timers;
  std::uintptr_t nextTimerId = 1;
  int modalLoops = 0;
  std::vector<Task> afterModal;
};

// Never destroyed: worker threads may still post while the process exits.
Queue& queue() {
  static Queue* q = new Queue();
  return *q;
}

using detail::drainFd;
using detail::signalFd;

void armTimerFd(Queue& q) {
  itimerspec spec{};
  if (!q.timers.empty()) {
    auto earliest = q.timers.front().due;
    for (const auto& t : q.timers)
      if (t.due < earliest) earliest = t.due;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(earliest.time_since_epoch()).count();
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  }
  timerfd_settime(q.timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

ThreadTimer* findTimer(Queue& q, std::uintptr_t id) {
  for (auto& t : q.timers)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

bool bind() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  if (q.postedFd < 0 || q.sentFd < 0 || q.timerFd < 0) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (q.bound && q.owner.load() != std::this_thread::get_id()) {
    setLastError(ERROR_BUSY);
    return false;
  }
  q.bound = true;
  q.owner.store(std::this_thread::get_id());
  return true;
}

void unbind() {
  Queue& q = queue();
  std::deque<Task> posted;
  std::deque<std::shared_ptr<SendRecord>> sent;
  {
    std::lock_guard lock(q.mutex);
    if (!q.bound || q.owner.load() != std::this_thread::get_id()) return;
    q.bound = false;
    q.owner.store(std::thread::id{});
    posted.swap(q.posted);
    sent.swap(q.sent);
    drainFd(q.postedFd);
    drainFd(q.sentFd);
  }
  q.timers.clear();
  armTimerFd(q);
  drainFd(q.timerFd);
  std::vector<Task> afterModal = std::move(q.afterModal);
  q.afterModal.clear();
  // Outside the lock: destroying a task may post again (and be refused).
  posted.clear();
  afterModal.clear();
  for (auto& record : sent) record->finished->set();
}

bool isBound() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.bound;
}

bool isCurrent() { return queue().owner.load() == std::this_thread::get_id(); }

bool post(Task task) {
  Queue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    if (!q.bound) {
      setLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    q.posted.push_back(std::move(task));
  }
  signalFd(q.postedFd);
  return true;
}

bool send(Task task) {
  if (isCurrent()) {
    task();
    return true;
  }
  auto record = std::make_shared<SendRecord>();
  record->task = std::move(task);
  record->finished = EventObject::create(true, false);
  if (!record->finished) return false;
  Queue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    if (!q.bound) {
      setLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    q.sent.push_back(record);
  }
  signalFd(q.sentFd);
  // The user-interface thread may still touch the record until it is set.
  while (waitForSingleObject(record->finished.get(), INFINITE) != WAIT_OBJECT_0) {
  }
  if (record->error) std::rethrow_exception(record->error);
  if (!record->ran) setLastError(ERROR_INVALID_THREAD_ID);
  return record->ran;
}

int postedFd() { return queue().postedFd; }
int sentFd() { return queue().sentFd; }
int timerFd() { return queue().timerFd; }

void dispatchSent() {
  Queue& q = queue();
  if (!isCurrent()) return;
  drainFd(q.sentFd);
  for (;;) {
    std::shared_ptr<SendRecord> record;
    {
      std::lock_guard lock(q.mutex);
      if (q.sent.empty()) return;
      record = std::move(q.sent.front());
      q.sent.pop_front();
    }
    try {
      record->task();
    } catch (...) {
      record->error = std::current_exception();
    }
    record->task = nullptr;
    record->ran = true;
    // The sender, still waiting, keeps the record alive; letting go of it
    // first leaves the sender the last owner of what the task produced.
    EventObject* finished = record->finished.get();
    record.reset();
    finished->set();
  }
}

void dispatchPosted(const std::function<bool()>& stop) {
  Queue& q = queue();
  if (!isCurrent()) return;
  drainFd(q.postedFd);
  // Whatever ends this run (a stop, an exception), tasks left behind must
  // wake the loop again.
  struct Resignal {
    Queue& q;
    ~Resignal() {
      std::lock_guard lock(q.mutex);
      if (!q.posted.empty()) signalFd(q.postedFd);
    }
  } resignal{q};
  // Only what was queued when the run began, so that a steady stream of
  // posts cannot hold the loop from its other work.
  std::size_t left;
  {
    std::lock_guard lock(q.mutex);
    left = q.posted.size();
  }
  for (; left > 0; --left) {
    Task task;
    {
      std::lock_guard lock(q.mutex);
      if (q.posted.empty()) return;
      task = std::move(q.posted.front());
      q.posted.pop_front();
    }
    task();
    task = nullptr;
    if (stop && stop()) return;
  }
}

void dispatchTimers() {
  Queue& q = queue();
  if (!isCurrent()) return;
  drainFd(q.timerFd);
  struct Rearm {
    Queue& q;
    ~Rearm() { armTimerFd(q); }
  } rearm{q};
  const auto now = Clock::now();
  std::vector<std::uintptr_t> due;
  for (const auto& t : q.timers)
    if (t.due <= now) due.push_back(t.id);
  for (auto id : due) {
    // An earlier procedure may have killed or re-armed this timer.
    ThreadTimer* t = findTimer(q, id);
    if (t == nullptr || t->due > now) continue;
    t->due = Clock::now() + t->interval;
    const TimerProc proc = t->proc;
    if (proc != nullptr) proc(id);
  }
}

std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t milliseconds, TimerProc proc) {
  Queue& q = queue();
  if (!isCurrent()) {
    setLastError(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  // The limits of a thread timer's interval.
  constexpr std::uint32_t kMinimum = 10;
  constexpr std::uint32_t kMaximum = 0x7FFFFFFF;
  milliseconds = milliseconds < kMinimum ? kMinimum : (milliseconds > kMaximum ? kMaximum : milliseconds);
  const auto interval = std::chrono::milliseconds(milliseconds);
  ThreadTimer* timer = id != 0 ? findTimer(q, id) : nullptr;
  if (timer == nullptr) {
    do {
      id = q.nextTimerId++;
    } while (id == 0 || findTimer(q, id) != nullptr);
    q.timers.push_back({id, interval, Clock::now() + interval, proc});
  } else {
    timer->interval = interval;
    timer->due = Clock::now() + interval;
    timer->proc = proc;
  }
  armTimerFd(q);
  return id;
}

bool killTimer(std::uintptr_t id) {
  Queue& q = queue();
  if (!isCurrent()) {
    setLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  for (auto it = q.timers.begin(); it != q.timers.end(); ++it) {
    if (it->id == id) {
      q.timers.erase(it);
      armTimerFd(q);
      return true;
    }
  }
  setLastError(ERROR_INVALID_PARAMETER);
  return false;
}

ModalLoop::ModalLoop() { ++queue().modalLoops; }

ModalLoop::~ModalLoop() {
  Queue& q = queue();
  if (--q.modalLoops > 0) return;
  // Posted, not run here: the code that ran the loop goes on first.
  std::vector<Task> waiting = std::move(q.afterModal);
  q.afterModal.clear();
  for (Task& task : waiting) post(std::move(task));
}

bool inModalLoop() { return queue().modalLoops > 0; }

void afterModalLoops(Task task) {
  Queue& q = queue();
  if (q.modalLoops == 0) return task();
  q.afterModal.push_back(std::move(task));
}

}  // namespace Platform::UiThread
