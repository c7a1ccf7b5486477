#include "platform/os/rwlock.h"

#include <algorithm>
#include <new>

#include "platform/os/ui_thread.h"

namespace Platform {

ReaderWriterLock::ReaderWriterLock() : uiWake_(EventObject::create(false, false)) {
  if (!uiWake_) throw std::bad_alloc();
}

ReaderWriterLock::~ReaderWriterLock() = default;

template <typename Ready>
bool ReaderWriterLock::waitUntil(std::unique_lock<std::mutex>& lock, Ready ready,
                                 std::chrono::steady_clock::time_point deadline) {
  const bool bounded = deadline != std::chrono::steady_clock::time_point::max();
  if (!UiThread::isCurrent()) {
    if (!bounded) {
      cv_.wait(lock, ready);
      return true;
    }
    return cv_.wait_until(lock, deadline, ready);
  }
  // The user-interface thread waits on an event so that sent tasks run meanwhile.
  while (!ready()) {
    std::uint32_t timeout = INFINITE;
    if (bounded) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        uiWaiting_ = false;
        return false;
      }
      timeout = static_cast<std::uint32_t>(std::min<std::int64_t>(left.count(), INFINITE - 1));
    }
    uiWaiting_ = true;
    lock.unlock();
    waitForSingleObject(uiWake_.get(), timeout);
    lock.lock();
  }
  uiWaiting_ = false;
  return true;
}

std::function<void()> ReaderWriterLock::changed() {
  cv_.notify_all();
  if (uiWaiting_) uiWake_->set();
  if (!reservation_ || reservation_->told || writer_ || readers_ != 0) return nullptr;
  reservation_->told = true;
  return reservation_->free;
}

bool ReaderWriterLock::heldBackForReader() const {
  const bool own = reservation_ && reservation_->owner == std::this_thread::get_id();
  return waitingWriters_ > (own ? 1 : 0);
}

void ReaderWriterLock::lock() {
  std::unique_lock lock(mutex_);
  ++waitingWriters_;
  waitUntil(lock, [this] { return !writer_ && readers_ == 0; });
  --waitingWriters_;
  writer_ = true;
}

void ReaderWriterLock::lock(std::chrono::milliseconds patience, const std::function<void()>& impatient) {
  std::unique_lock lock(mutex_);
  ++waitingWriters_;
  const auto free = [this] { return !writer_ && readers_ == 0; };
  if (!waitUntil(lock, free, std::chrono::steady_clock::now() + patience)) {
    lock.unlock();
    try {
      impatient();
    } catch (...) {
      lock.lock();
      --waitingWriters_;
      const std::function<void()> free = changed();
      lock.unlock();
      if (free) free();
      throw;
    }
    lock.lock();
    waitUntil(lock, free);
  }
  --waitingWriters_;
  writer_ = true;
}

bool ReaderWriterLock::try_lock() {
  std::lock_guard lock(mutex_);
  if (writer_ || readers_ != 0) return false;
  writer_ = true;
  return true;
}

void ReaderWriterLock::unlock() {
  std::function<void()> free;
  {
    std::lock_guard lock(mutex_);
    writer_ = false;
    free = changed();
  }
  if (free) free();
}

void ReaderWriterLock::lock_shared() {
  std::unique_lock lock(mutex_);
  waitUntil(lock, [this] { return !writer_ && !heldBackForReader(); });
  ++readers_;
}

bool ReaderWriterLock::try_lock_shared() {
  std::lock_guard lock(mutex_);
  if (writer_ || heldBackForReader()) return false;
  ++readers_;
  return true;
}

void ReaderWriterLock::unlock_shared() {
  std::function<void()> free;
  {
    std::lock_guard lock(mutex_);
    if (--readers_ == 0) free = changed();
  }
  if (free) free();
}

bool ReaderWriterLock::lockOrReserve(std::function<void()> free) {
  std::lock_guard lock(mutex_);
  if (!writer_ && readers_ == 0) {
    writer_ = true;
    return true;
  }
  if (!reservation_) ++waitingWriters_;
  reservation_ = Reservation{std::this_thread::get_id(), std::move(free), false};
  return false;
}

bool ReaderWriterLock::tryLockReserved() {
  std::lock_guard lock(mutex_);
  if (!reservation_) return false;
  if (writer_ || readers_ != 0) {
    // Told again the next time the lock comes free.
    reservation_->told = false;
    return false;
  }
  writer_ = true;
  --waitingWriters_;
  reservation_.reset();
  return true;
}

void ReaderWriterLock::cancelReservation() {
  std::lock_guard lock(mutex_);
  if (!reservation_) return;
  --waitingWriters_;
  reservation_.reset();
  changed();
}

}  // namespace Platform
