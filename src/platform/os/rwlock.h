#pragma once
// A slim reader-writer lock (not recursive). A waiting writer holds back new
// readers, so a stream of overlapping readers cannot starve it. When the
// user-interface thread waits for it, tasks sent to that thread keep
// running: a reader that sends to the user-interface thread while holding
// the lock shared cannot deadlock with it waiting for the lock exclusively.
// A writer that must not wait at all reserves the lock instead: it is told
// when the lock is free and takes it then.
// Meets the standard Lockable and SharedLockable requirements.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

  // For a writer that does not wait: takes the lock when it is free (true);
  // else reserves it (false). A reservation holds back new readers as a
  // waiting writer does, but for those on the reserving thread (the writer
  // itself, which would otherwise wait for itself), and calls free once no
  // one holds the lock, on the thread that let it go and without the lock's
  // own mutex held. One reservation at a time; it ends with
  // tryLockReserved, cancelReservation, or a lock of the reserving thread
  // followed by cancelReservation.
  bool lockOrReserve(std::function<void()> free);
  // Takes the lock for the reservation when it is free (ending the
  // reservation); false, the reservation kept, when someone holds it.
  bool tryLockReserved();
  void cancelReservation();

 private:
  // False when the deadline came first.
  template <typename Ready>
  bool waitUntil(std::unique_lock<std::mutex>& lock, Ready ready,
                 std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
  // Tells the lock is free to changed's caller: the reservation's notice,
  // once until it fails to take the lock again; empty for none.
  std::function<void()> changed();
  bool heldBackForReader() const;

  std::mutex mutex_;
  std::condition_variable cv_;
  int readers_ = 0;
  bool writer_ = false;
  int waitingWriters_ = 0;
  struct Reservation {
    std::thread::id owner;
    std::function<void()> free;
    bool told = false;
  };
  std::optional<Reservation> reservation_;  // counted in waitingWriters_
  bool uiWaiting_ = false;
  std::unique_ptr<EventObject> uiWake_;  // auto-reset
};

}  // namespace Platform
