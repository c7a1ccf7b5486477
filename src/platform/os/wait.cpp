#include "platform/os/wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/os/error.h"
#include "platform/os/eventfd.h"
#include "platform/os/ui_thread.h"

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;
using detail::drainFd;
using detail::signalFd;

int newEventFd() {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) setLastErrorFromErrno(errno);
  return fd;
}

// Milliseconds left until the deadline, rounded up; -1 without a deadline.
int remainingMilliseconds(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

// Polls the descriptors until one of them is readable or the deadline
// passes; on the user-interface thread, sent tasks run meanwhile. ready()
// is asked before every poll and ends the wait when it answers true.
template <typename Ready>
std::uint32_t pollUntil(std::size_t count, const int* fds, std::uint32_t milliseconds, Ready ready) {
  std::optional<Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  const bool serve = UiThread::isCurrent();
  pollfd polls[MAXIMUM_WAIT_OBJECTS + 1];
  for (;;) {
    if (auto result = ready()) return *result;
    const int timeout = remainingMilliseconds(deadline);
    if (timeout == 0) return WAIT_TIMEOUT;
    std::size_t n = 0;
    for (; n < count; ++n) polls[n] = {fds[n], POLLIN, 0};
    if (serve) polls[n++] = {UiThread::sentFd(), POLLIN, 0};
    const int r = ::poll(polls, n, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrorFromErrno(errno);
      return WAIT_FAILED;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (polls[i].revents & POLLNVAL) {
        setLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
    }
    if (serve && (polls[count].revents & POLLIN)) UiThread::dispatchSent();
  }
}

}  // namespace

WaitableObject::~WaitableObject() {
  if (fd_ >= 0) ::close(fd_);
}

// Event --------------------------------------------------------------------

std::unique_ptr<EventObject> EventObject::create(bool manualReset, bool initialState) {
  const int fd = newEventFd();
  if (fd < 0) return nullptr;
  std::unique_ptr<EventObject> event(new EventObject(fd, manualReset));
  if (initialState) event->set();
  return event;
}

void EventObject::drain() { drainFd(fd_); }

bool EventObject::set() {
  std::lock_guard lock(mutex_);
  if (!state_) {
    state_ = true;
    signalFd(fd_);
  }
  return true;
}

bool EventObject::reset() {
  std::lock_guard lock(mutex_);
  if (state_) {
    state_ = false;
    drain();
  }
  return true;
}

bool EventObject::isSet() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool EventObject::tryConsume() {
  std::lock_guard lock(mutex_);
  if (!state_) return false;
  if (!manualReset_) {
    state_ = false;
    drain();
  }
  return true;
}

// Semaphore ----------------------------------------------------------------

std::unique_ptr<SemaphoreObject> SemaphoreObject::create(std::int32_t initial, std::int32_t maximum) {
  if (maximum < 1 || initial < 0 || initial > maximum) {
    setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int fd = newEventFd();
  if (fd < 0) return nullptr;
  if (initial > 0) signalFd(fd);
  return std::unique_ptr<SemaphoreObject>(new SemaphoreObject(fd, initial, maximum));
}

bool SemaphoreObject::release(std::int32_t count, std::int32_t* previous) {
  if (count < 1) {
    setLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard lock(mutex_);
  if (count > maximum_ - count_) {
    setLastError(ERROR_TOO_MANY_POSTS);
    return false;
  }
  if (previous != nullptr) *previous = count_;
  if (count_ == 0) signalFd(fd_);
  count_ += count;
  return true;
}

std::int32_t SemaphoreObject::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool SemaphoreObject::tryConsume() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return false;
  if (--count_ == 0) drainFd(fd_);
  return true;
}

// Timer --------------------------------------------------------------------

std::unique_ptr<TimerObject> TimerObject::create() {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) {
    setLastErrorFromErrno(errno);
    return nullptr;
  }
  return std::unique_ptr<TimerObject>(new TimerObject(fd));
}

bool TimerObject::set(std::uint32_t dueMilliseconds, std::uint32_t periodMilliseconds) {
  itimerspec spec{};
  spec.it_value.tv_sec = dueMilliseconds / 1000;
  spec.it_value.tv_nsec = static_cast<long>(dueMilliseconds % 1000) * 1000000L;
  // A zero value would disarm the timer; a due time of 0 means "now".
  if (dueMilliseconds == 0) spec.it_value.tv_nsec = 1;
  spec.it_interval.tv_sec = periodMilliseconds / 1000;
  spec.it_interval.tv_nsec = static_cast<long>(periodMilliseconds % 1000) * 1000000L;
  if (timerfd_settime(fd_, 0, &spec, nullptr) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool TimerObject::cancel() {
  itimerspec spec{};
  if (timerfd_settime(fd_, 0, &spec, nullptr) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool TimerObject::tryConsume() {
  std::uint64_t ticks = 0;
  return ::read(fd_, &ticks, sizeof(ticks)) == static_cast<ssize_t>(sizeof(ticks));
}

// Waits --------------------------------------------------------------------

std::uint32_t waitForSingleObject(HANDLE handle, std::uint32_t milliseconds) {
  return waitForMultipleObjects(1, &handle, milliseconds);
}

std::uint32_t waitForMultipleObjects(std::size_t count, const HANDLE* handles, std::uint32_t milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    setLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  int fds[MAXIMUM_WAIT_OBJECTS];
  for (std::size_t i = 0; i < count; ++i) {
    if (handles[i] == nullptr) {
      setLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    fds[i] = handles[i]->fd();
  }
  return pollUntil(count, fds, milliseconds, [&]() -> std::optional<std::uint32_t> {
    for (std::size_t i = 0; i < count; ++i)
      if (handles[i]->tryConsume()) return WAIT_OBJECT_0 + static_cast<std::uint32_t>(i);
    return std::nullopt;
  });
}

}  // namespace Platform
