#pragma once
// A named thread with a FIFO queue of keyed tasks. Producers push (blocking
// while a bounded queue is full), remove queued tasks by key and flush; a
// task's exception is logged and handed to the user-interface thread.
//
// A push costs a lock and a list append unless the queue is really full: the
// worker keeps the places it frees for the next pushes and gives them to the
// bound only for producers that wait on it, in one batch once the queue is
// empty (so such a producer wakes once for several small tasks), or at once
// after a task that ran long.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "system/sync.h"

namespace Worker {

class WorkerThread {
 public:
  using Task = std::function<void()>;
  static constexpr std::int32_t kFlushKey = -1;

  explicit WorkerThread(const char* name);
  // Stops the worker.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Queues a task; a stopped worker discards it. With a bound, waits for a
  // free place first (and discards the task when the worker stops meanwhile).
  void pushTask(std::int32_t key, Task task);
  // Like pushTask, but gives up waiting for a place when `cancel` is
  // signalled (at once when it is already): true when the task was queued.
  bool pushTask(std::int32_t key, Task task, const Sync::Event& cancel);
  // Like pushTask, unless a task with the key is queued already: true when
  // the task was queued.
  bool pushTaskUnlessQueued(std::int32_t key, Task task);
  // Removes every queued task with the key; a running task is not affected.
  void removeTask(std::int32_t key);
  // Returns when every task queued before the call has run, or at once when
  // the worker is or becomes stopped. Not on the worker's own thread.
  void flush();
  // Joins the thread after the running task and drops what is still queued.
  // A second stop does nothing. Not on the worker's own thread.
  void stop();
  // True from construction until stop begins.
  bool isRunning() const { return running_.load(); }
  // True when called by a task of this worker.
  bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Tasks waiting, the running one not counted.
  std::size_t getTaskCount();
  // The queue bound, set by the owner right after construction.
  Sync::Semaphore& getSemaphore() { return bound_; }
  const std::string& getName() const { return name_; }

 private:
  struct Entry {
    std::int32_t key = 0;
    Task task;
  };
  void threadMain();
  bool push(std::int32_t key, Task task, const Sync::Event* cancel);
  bool processTask();
  Entry popTask();
  // With the lock held: a free place of a bounded queue, waiting while it is
  // full; false when the worker stopped or cancel was signalled meanwhile.
  bool takePlace(std::unique_lock<std::mutex>& lock, const Sync::Event* cancel = nullptr);
  // Appends with the lock held, releases it and wakes the worker.
  void enqueue(std::unique_lock<std::mutex>& lock, std::int32_t key, Task task);
  void reportException(const char* text);
  void throwIfOwnThread() const;

  std::mutex mutex_;
  Sync::Event wake_;
  Sync::Event stopped_;  // set once stop begins: releases blocked producers and flushes
  Sync::Event exited_;   // set when the thread leaves its loop
  std::deque<Entry> queue_;
  Sync::Semaphore bound_;
  // Places of popped tasks not given back to the bound: a producer takes
  // one of these before it asks the bound. Together with the bound's count
  // they are the free places of the queue.
  std::int32_t kept_ = 0;
  std::int32_t blocked_ = 0;  // producers waiting on the bound
  bool idle_ = false;         // the worker waits for the wake event
  // After a task that ran this long, places go back at once.
  static constexpr std::chrono::microseconds kSlowTask{100};
  std::chrono::steady_clock::time_point lastPop_;
  std::atomic<bool> running_{true};
  std::string name_;
  std::thread thread_;
};

}  // namespace Worker
