#include "system/worker.h"

#include <exception>
#include <memory>
#include <system_error>
#include <vector>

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

void WorkerThread::pushTask(std::int32_t key, Task task) {
  if (!running_.load() || !task) return;
  if (!bound_.acquire(stopped_)) return;
  std::lock_guard lock(mutex_);
  if (!running_.load()) return;
  queue_.push_back({key, std::move(task)});
  wake_.set();
}

WorkerThread::Entry WorkerThread::popTask() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return {};
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  bound_.release(1);
  return entry;
}

void WorkerThread::removeTask(std::int32_t key) {
  std::vector<Entry> removed;
  {
    std::lock_guard lock(mutex_);
    std::deque<Entry> kept;
    for (auto& entry : queue_) {
      if (entry.key == key)
        removed.push_back(std::move(entry));
      else
        kept.push_back(std::move(entry));
    }
    queue_.swap(kept);
    bound_.release(static_cast<std::int32_t>(removed.size()));
  }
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
  System::Process::SetThreadPriority("WorkerThreadPriority");
  try {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (!running_.load()) break;
        if (queue_.empty()) {
          // Reset only under the lock with the queue seen empty: a push
          // signals under the same lock, so no task waits unnoticed.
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
