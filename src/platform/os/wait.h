#pragma once
// Waitable kernel objects: events, counting semaphores and waitable timers,
// each readable through one file descriptor while it is signalled, so that
// poll() and the user-interface loop can wait on them together.
//
// A wait that is satisfied consumes the signal of an auto-reset object (an
// auto-reset event, a semaphore place, a timer tick); a manual-reset event
// stays signalled until it is reset.
//
// Waits made on the user-interface thread keep running the tasks that other
// threads send to it (see ui_thread.h), so a worker that sends to that thread
// while it waits for the worker cannot deadlock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Platform {

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
constexpr std::uint32_t WAIT_OBJECT_0 = 0;
constexpr std::uint32_t WAIT_TIMEOUT = 258;
constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;
// The most handles one wait takes.
constexpr std::size_t MAXIMUM_WAIT_OBJECTS = 64;

class WaitableObject {
 public:
  WaitableObject(const WaitableObject&) = delete;
  WaitableObject& operator=(const WaitableObject&) = delete;
  virtual ~WaitableObject();

  // Readable while the object is (or may be) signalled.
  int fd() const { return fd_; }
  // A satisfied wait: true when the object was signalled, consuming the
  // signal of an auto-reset object.
  virtual bool tryConsume() = 0;

 protected:
  WaitableObject() = default;
  int fd_ = -1;
};

// What the rest of the system passes around as a handle.
using HANDLE = WaitableObject*;

class EventObject final : public WaitableObject {
 public:
  // Null on failure, with the last error set.
  static std::unique_ptr<EventObject> create(bool manualReset, bool initialState);
  bool set();
  bool reset();
  bool isSet() const;
  bool tryConsume() override;

 private:
  EventObject(int fd, bool manualReset) : manualReset_(manualReset) { fd_ = fd; }
  void drain();
  mutable std::mutex mutex_;
  bool manualReset_;
  bool state_ = false;
};

class SemaphoreObject final : public WaitableObject {
 public:
  // Null on failure (an initial count above the maximum, a maximum below 1),
  // with the last error set.
  static std::unique_ptr<SemaphoreObject> create(std::int32_t initial, std::int32_t maximum);
  // Adds count places; fails with ERROR_TOO_MANY_POSTS beyond the maximum
  // and with ERROR_INVALID_PARAMETER for a count below 1.
  bool release(std::int32_t count, std::int32_t* previous = nullptr);
  std::int32_t count() const;
  std::int32_t maximum() const { return maximum_; }
  bool tryConsume() override;

 private:
  SemaphoreObject(int fd, std::int32_t count, std::int32_t maximum) : maximum_(maximum), count_(count) { fd_ = fd; }
  mutable std::mutex mutex_;
  std::int32_t maximum_;
  std::int32_t count_;
};

// An auto-reset waitable timer on the monotonic clock.
class TimerObject final : public WaitableObject {
 public:
  static std::unique_ptr<TimerObject> create();
  // First tick after dueMilliseconds, then every periodMilliseconds (0 = once).
  bool set(std::uint32_t dueMilliseconds, std::uint32_t periodMilliseconds);
  bool cancel();
  bool tryConsume() override;

 private:
  explicit TimerObject(int fd) { fd_ = fd; }
};

// Waits until the object is signalled or the time-out passes:
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (last error set).
std::uint32_t waitForSingleObject(HANDLE handle, std::uint32_t milliseconds);
// Waits for any of count handles: WAIT_OBJECT_0 + the index of the one that
// satisfied the wait (the lowest signalled index), WAIT_TIMEOUT or WAIT_FAILED.
std::uint32_t waitForMultipleObjects(std::size_t count, const HANDLE* handles, std::uint32_t milliseconds);

}  // namespace Platform
