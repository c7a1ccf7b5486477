#include "system/worker.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/guard.h"
#include "platform/os/thread.h"
#include "system/event_service.h"
#include "system/log.h"
#include "system/process.h"

namespace Worker {

WorkerThread::WorkerThread(const char* name) : name_(name != nullptr ? name : "") {
  // Started last, once every member it uses exists.
  thread_ = std::thread(&WorkerThread::threadMain, this);
}

WorkerThread::~WorkerThread() {
  try {
    stop();
  } catch (const std::exception&) {
    // Destroyed by its own task: the thread cannot join itself.
    if (thread_.joinable()) thread_.detach();
  }
}

void WorkerThread::throwIfOwnThread() const {
  if (isCurrentThread())
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
}

void WorkerThread::pushTask(std::int32_t key, Task task) { push(key, std::move(task), nullptr); }

bool WorkerThread::pushTask(std::int32_t key, Task task, const Sync::Event& cancel) {
  return push(key, std::move(task), &cancel);
}

bool WorkerThread::push(std::int32_t key, Task task, const Sync::Event* cancel) {
  if (!running_.load() || !task) return false;
  std::unique_lock lock(mutex_);
  if (!takePlace(lock, cancel)) return false;
  if (!running_.load()) return false;
  enqueue(lock, key, std::move(task));
  return true;
}

void WorkerThread::enqueue(std::unique_lock<std::mutex>& lock, std::int32_t key, Task task) {
  queue_.push_back({key, std::move(task)});
  const bool wake = idle_;
  idle_ = false;
  lock.unlock();
  // Signalled after the unlock, so the worker does not wake into a held lock.
  if (wake) wake_.set();
}

bool WorkerThread::pushTaskUnlessQueued(std::int32_t key, Task task) {
  if (!running_.load() || !task) return false;
  const auto queued = [this, key] {
    return std::any_of(queue_.begin(), queue_.end(), [key](const Entry& entry) { return entry.key == key; });
  };
  std::unique_lock lock(mutex_);
  if (queued() || !takePlace(lock)) return false;
  // Waiting for a place let other producers in.
  if (!running_.load() || queued()) {
    lock.unlock();
    bound_.release(1);
    return false;
  }
  enqueue(lock, key, std::move(task));
  return true;
}

bool WorkerThread::takePlace(std::unique_lock<std::mutex>& lock, const Sync::Event* cancel) {
  if (!bound_.exists()) return true;
  // First a place the worker freed and kept for the next push.
  const auto takeKept = [this] {
    if (kept_ == 0) return false;
    --kept_;
    return true;
  };
  if (takeKept()) return true;
  // The semaphore's own lock is never taken inside ours.
  lock.unlock();
  const bool free = bound_.tryAcquire();
  lock.lock();
  if (free || takeKept()) return true;
  // Really full: wait until the worker gives places back.
  ++blocked_;
  lock.unlock();
  const bool placed = bound_.acquire(stopped_, cancel);
  lock.lock();
  --blocked_;
  return placed;
}

WorkerThread::Entry WorkerThread::popTask() {
  const bool bounded = bound_.exists();
  // Only the worker pops, so the time of the last pop is its own.
  bool afterSlowTask = false;
  if (bounded) {
    const auto now = std::chrono::steady_clock::now();
    afterSlowTask = now - lastPop_ >= kSlowTask;
    lastPop_ = now;
  }
  std::int32_t giveBack = 0;
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return {};
    entry = std::move(queue_.front());
    queue_.pop_front();
    if (bounded) {
      // The place is kept for the next push and given back to the bound only
      // for producers that wait on it, in one batch once the queue is empty:
      // such a producer wakes once to push several small tasks rather than
      // once for every task. Behind a slow task there is nothing to save.
      ++kept_;
      if (blocked_ > 0 && (queue_.empty() || afterSlowTask)) giveBack = std::exchange(kept_, 0);
    }
  }
  bound_.release(giveBack);
  return entry;
}

void WorkerThread::removeTask(std::int32_t key) {
  std::vector<Entry> removed;
  {
    std::lock_guard lock(mutex_);
    std::deque<Entry> others;
    for (auto& entry : queue_) {
      if (entry.key == key)
        removed.push_back(std::move(entry));
      else
        others.push_back(std::move(entry));
    }
    queue_.swap(others);
  }
  bound_.release(static_cast<std::int32_t>(removed.size()));
  // Destroyed outside the lock: a task's destructor may use the worker.
}

void WorkerThread::flush() {
  throwIfOwnThread();
  auto done = std::make_shared<Sync::Event>();
  pushTask(kFlushKey, [done] { done->set(); });
  // A stopped worker never runs the flush task.
  done->waitEither(stopped_);
}

void WorkerThread::stop() {
  {
    std::lock_guard lock(mutex_);
    running_.store(false);
    wake_.set();
  }
  stopped_.set();
  if (!thread_.joinable()) return;
  throwIfOwnThread();
  // Waiting on the event lets the user-interface thread keep serving what
  // the running task sends to it; the join then returns at once.
  exited_.wait();
  thread_.join();
  std::deque<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
}

std::size_t WorkerThread::getTaskCount() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void WorkerThread::reportException(const char* text) {
  System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name_.c_str(), text);
  Event::EventService::postException(Event::EventCommandType::ThrowException, std::runtime_error(text));
}

bool WorkerThread::processTask() {
  Entry entry = popTask();
  if (!entry.task) return false;
  try {
    entry.task();
  } catch (const std::exception& e) {
    reportException(e.what());
  } catch (...) {
    reportException("unknown exception");
  }
  entry.task = nullptr;
  return true;
}

void WorkerThread::threadMain() {
  Platform::setThreadName(name_);
  Platform::ensureFaultStack();
  System::Process::SetThreadPriority("WorkerThreadPriority");
  try {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (!running_.load()) break;
        if (queue_.empty()) {
          // Reset only under the lock with the queue seen empty; a push
          // that finds the worker idle under the same lock signals it, so
          // no task waits unnoticed.
          idle_ = true;
          wake_.reset();
          lock.unlock();
          wake_.wait();
          continue;
        }
      }
      while (running_.load() && processTask()) {
      }
    }
  } catch (const std::exception& e) {
    // Only the wait itself can fail here; the worker cannot go on.
    running_.store(false);
    stopped_.set();
    reportException(e.what());
  }
  exited_.set();
}

}  // namespace Worker
