#include "system/sync.h"

#include "platform/os/error.h"
#include "system/exception.h"

namespace Sync {

Event::Event() : handle_(Platform::EventObject::create(true, false)) {
  if (!handle_) throw System::makeLastErrorException("CreateEvent", "Sync::Event::Event");
}

Event::~Event() = default;

void Event::set() { handle_->set(); }
void Event::reset() { handle_->reset(); }

void Event::wait() {
  if (Platform::waitForSingleObject(handle_.get(), Platform::INFINITE) == Platform::WAIT_FAILED)
    throw System::makeLastErrorException("WaitForSingleObject", "Sync::Event::wait");
}

bool Event::waitFor(std::uint32_t milliseconds) {
  const std::uint32_t result = Platform::waitForSingleObject(handle_.get(), milliseconds);
  if (result == Platform::WAIT_FAILED)
    throw System::makeLastErrorException("WaitForSingleObject", "Sync::Event::waitFor");
  return result == Platform::WAIT_OBJECT_0;
}

bool Event::waitEither(const Event& other, std::uint32_t milliseconds) {
  const Platform::HANDLE handles[] = {handle_.get(), other.handle_.get()};
  const std::uint32_t result = Platform::waitForMultipleObjects(2, handles, milliseconds);
  if (result == Platform::WAIT_FAILED)
    throw System::makeLastErrorException("WaitForSingleObject", "Sync::Event::wait");
  return result == Platform::WAIT_OBJECT_0;
}

Semaphore::Semaphore() = default;
Semaphore::~Semaphore() = default;

void Semaphore::setMax(std::int32_t n) {
  if (handle_ || n == 0) return;
  auto created = Platform::SemaphoreObject::create(n, n);
  if (!created) throw System::makeLastErrorException("CreateSemaphore", "Sync::Semaphore::setMax");
  handle_ = std::move(created);
  max_ = n;
}

void Semaphore::acquire() {
  if (!handle_) return;
  if (Platform::waitForSingleObject(handle_.get(), Platform::INFINITE) == Platform::WAIT_FAILED)
    throw System::makeLastErrorException("WaitForSingleObject", "Sync::Semaphore::acquire");
}

bool Semaphore::acquire(const Event& cancel, const Event* alsoCancel) {
  if (!handle_) return true;
  const Platform::HANDLE handles[] = {handle_.get(), cancel.getHandle(),
                                      alsoCancel != nullptr ? alsoCancel->getHandle() : nullptr};
  const std::uint32_t result =
      Platform::waitForMultipleObjects(alsoCancel != nullptr ? 3 : 2, handles, Platform::INFINITE);
  if (result == Platform::WAIT_FAILED)
    throw System::makeLastErrorException("WaitForSingleObject", "Sync::Semaphore::acquire");
  return result == Platform::WAIT_OBJECT_0;
}

bool Semaphore::tryAcquire() {
  if (!handle_) return true;
  const std::uint32_t result = Platform::waitForSingleObject(handle_.get(), 0);
  if (result == Platform::WAIT_FAILED)
    throw System::makeLastErrorException("WaitForSingleObject", "Sync::Semaphore::acquire");
  return result == Platform::WAIT_OBJECT_0;
}

void Semaphore::release(std::int32_t count) {
  // The bound arithmetic never gives back more than was taken.
  if (handle_ && count > 0) handle_->release(count);
}

Timer::Timer() : handle_(Platform::TimerObject::create()) {
  if (!handle_) throw System::makeLastErrorException("CreateWaitableTimer", "Sync::Timer::Timer");
}

Timer::~Timer() = default;

void Timer::setInterval(std::uint32_t milliseconds) {
  if (!handle_->set(milliseconds, milliseconds))
    throw System::makeLastErrorException("SetWaitableTimer", "Sync::Timer::setInterval");
}

void Timer::clear() {
  if (!handle_->cancel()) throw System::makeLastErrorException("CancelWaitableTimer", "Sync::Timer::clear");
}

}  // namespace Sync
