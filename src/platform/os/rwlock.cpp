#include "platform/os/rwlock.h"

#include <new>

#include "platform/os/ui_thread.h"

namespace Platform {

ReaderWriterLock::ReaderWriterLock() : uiWake_(EventObject::create(false, false)) {
  if (!uiWake_) throw std::bad_alloc();
}

ReaderWriterLock::~ReaderWriterLock() = default;

template <typename Ready>
void ReaderWriterLock::waitUntil(std::unique_lock<std::mutex>& lock, Ready ready) {
  if (!UiThread::isCurrent()) {
    cv_.wait(lock, ready);
    return;
  }
  // The user-interface thread waits on an event so that sent tasks run meanwhile.
  while (!ready()) {
    uiWaiting_ = true;
    lock.unlock();
    waitForSingleObject(uiWake_.get(), INFINITE);
    lock.lock();
  }
  uiWaiting_ = false;
}

void ReaderWriterLock::changed() {
  cv_.notify_all();
  if (uiWaiting_) uiWake_->set();
}

void ReaderWriterLock::lock() {
  std::unique_lock lock(mutex_);
  ++waitingWriters_;
  waitUntil(lock, [this] { return !writer_ && readers_ == 0; });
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
  std::lock_guard lock(mutex_);
  writer_ = false;
  changed();
}

void ReaderWriterLock::lock_shared() {
  std::unique_lock lock(mutex_);
  waitUntil(lock, [this] { return !writer_ && waitingWriters_ == 0; });
  ++readers_;
}

bool ReaderWriterLock::try_lock_shared() {
  std::lock_guard lock(mutex_);
  if (writer_ || waitingWriters_ != 0) return false;
  ++readers_;
  return true;
}

void ReaderWriterLock::unlock_shared() {
  std::lock_guard lock(mutex_);
  if (--readers_ == 0) changed();
}

}  // namespace Platform
