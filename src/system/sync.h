#pragma once
// Owners of the synchronisation objects the system uses: a manual-reset
// event, the counting semaphore that bounds a worker's queue, and a periodic
// waitable timer whose handle the user-interface loop waits on.
#include <cstdint>
#include <memory>

#include "platform/os/wait.h"

namespace Sync {

class Event {
 public:
  // Manual reset, not signalled.
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // Waits without time limit.
  void wait();
  // Waits at most the milliseconds; true when the event was signalled.
  bool waitFor(std::uint32_t milliseconds);
  // Waits until this event or `other` is signalled, at most the
  // milliseconds when given; true for this one.
  bool waitEither(const Event& other, std::uint32_t milliseconds = Platform::INFINITE);
  Platform::HANDLE getHandle() const { return handle_.get(); }

 private:
  std::unique_ptr<Platform::EventObject> handle_;
};

class Semaphore {
 public:
  Semaphore();
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Creates the semaphore with n free places, once; n = 0 or a second call
  // changes nothing.
  void setMax(std::int32_t n);
  std::int32_t getMax() const { return max_; }
  bool exists() const { return handle_ != nullptr; }
  // Takes a place, waiting without time limit; nothing without a semaphore.
  void acquire();
  // The same, but gives up when `cancel` (or `alsoCancel`, when given) is
  // signalled first (false then).
  bool acquire(const Event& cancel, const Event* alsoCancel = nullptr);
  // Takes a place only when one is free now; true without a semaphore.
  bool tryAcquire();
  // Gives count places back; nothing without a semaphore.
  void release(std::int32_t count);
  Platform::HANDLE getHandle() const { return handle_.get(); }

 private:
  std::unique_ptr<Platform::SemaphoreObject> handle_;
  std::int32_t max_ = 0;
};

// An auto-reset waitable timer.
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Signals one period from now, then every period.
  void setInterval(std::uint32_t milliseconds);
  void clear();
  Platform::HANDLE getHandle() const { return handle_.get(); }

 private:
  std::unique_ptr<Platform::TimerObject> handle_;
};

}  // namespace Sync
