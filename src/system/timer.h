#pragma once
// A periodic callback on the user-interface thread, driven by a thread
// timer of that thread's loop.
#include <cstdint>
#include <functional>

namespace System {

class Timer {
 public:
  Timer() = default;
  // Clears the timer.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Starts the timer, or restarts a running one under the same id with the
  // new interval and callback. A failure leaves the timer as it was.
  void set(std::uint32_t milliseconds, std::function<void()> callback);
  // Stops the timer; nothing when it is not running.
  void clear();
  bool isRunning() const { return id_ != 0; }
  std::uintptr_t getId() const { return id_; }

  // Runs the callback stored under the id; an unknown id calls nothing.
  static void timerProc(std::uintptr_t id);

 private:
  std::uintptr_t id_ = 0;
};

}  // namespace System
