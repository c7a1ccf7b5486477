#pragma once
// A slim reader-writer lock (not recursive). A waiting writer holds back new
// readers, so a stream of overlapping readers cannot starve it. When the
// user-interface thread waits for it, tasks sent to that thread keep
// running: a reader that sends to the user-interface thread while holding
// the lock shared cannot deadlock with it waiting for the lock exclusively.
// Meets the standard Lockable and SharedLockable requirements.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/os/wait.h"

namespace Platform {

class ReaderWriterLock {
 public:
  ReaderWriterLock();
  ~ReaderWriterLock();
  ReaderWriterLock(const ReaderWriterLock&) = delete;
  ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

  void lock();
  // Like lock, but once it has waited that long, calls impatient (without
  // the lock's own mutex held) and goes on waiting. New readers are held
  // back the whole time, so what impatient asks of the readers that hold
  // the lock is not undone by readers that come after.
  void lock(std::chrono::milliseconds patience, const std::function<void()>& impatient);
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  // False when the deadline came first.
  template <typename Ready>
  bool waitUntil(std::unique_lock<std::mutex>& lock, Ready ready,
                 std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
  void changed();

  std::mutex mutex_;
  std::condition_variable cv_;
  int readers_ = 0;
  bool writer_ = false;
  int waitingWriters_ = 0;
  bool uiWaiting_ = false;
  std::unique_ptr<EventObject> uiWake_;  // auto-reset
};

}  // namespace Platform
