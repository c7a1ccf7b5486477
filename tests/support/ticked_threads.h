#pragma once
// Threads as busy as the program's drawing threads, to which the system's
// CPU-time timer hands its ticks as often as to the thread that runs a
// script: each raises the tick on itself, far more often than the timer
// would, so that ticks meet a run at any of its instructions (and between
// its end and what follows it).
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/guard.h"

namespace TestSupport {

class TickedThreads {
 public:
  explicit TickedThreads(int count) {
    // As the program does first thing.
    Platform::absorbStraySignal(Platform::StraySignal::ProfilerTick);
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        while (!stop_) {
          ::raise(SIGPROF);
          const auto busy = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
          while (std::chrono::steady_clock::now() < busy) {
          }
        }
      });
    }
  }
  ~TickedThreads() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  TickedThreads(const TickedThreads&) = delete;
  TickedThreads& operator=(const TickedThreads&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace TestSupport
