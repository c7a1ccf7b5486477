#include "system/timer.h"

#include <exception>
#include <unordered_map>

#include "platform/os/ui_thread.h"
#include "system/exception.h"

namespace System {

namespace {
// Touched on the user-interface thread only.
std::unordered_map<std::uintptr_t, std::function<void()>>& table() {
  static std::unordered_map<std::uintptr_t, std::function<void()>> map;
  return map;
}
}  // namespace

Timer::~Timer() {
  try {
    clear();
  } catch (const std::exception&) {
    // Logged when it was built.
  }
}

void Timer::set(std::uint32_t milliseconds, std::function<void()> callback) {
  const std::uintptr_t id = Platform::UiThread::setTimer(id_, milliseconds, &Timer::timerProc);
  if (id == 0) throw makeLastErrorException("SetTimer", "System::Timer::set");
  id_ = id;
  table()[id_] = std::move(callback);
}

void Timer::clear() {
  if (id_ == 0) return;
  if (!Platform::UiThread::killTimer(id_)) throw makeLastErrorException("KillTimer", "System::Timer::clear");
  table().erase(id_);
  id_ = 0;
}

void Timer::timerProc(std::uintptr_t id) {
  auto it = table().find(id);
  if (it == table().end()) return;
  // A copy: the callback may clear or reset its own timer.
  const std::function<void()> callback = it->second;
  callback();
}

}  // namespace System
