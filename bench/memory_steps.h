#pragma once
// What the hand-run benchmarks that watch their memory share: a line at
// each step (the seconds since it began, the peak and current resident
// memory, the bytes the memory budget's shares hold) followed by what the
// user was told since the last step, and a watchdog that ends the process
// when its resident memory passes a limit, so that a run never drives the
// machine out of memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "media/memory_budget.h"
#include "process_status.h"
#include "support/test_support.h"

// Without a user-interface thread a refusal is shown (logged) at once.
// Gives the seconds since the step began.
inline double reportStep(const char* step, std::chrono::steady_clock::time_point since, TestSupport::LogCapture& log) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  std::fprintf(stderr, "%-34s %7.1f s  peak RSS %6.2f GiB  RSS %6.2f GiB  budget shares %6.2f GiB\n", step, seconds,
               peakResidentGb(), residentGb(), Media::MemoryBudget::getUsed() / 1073741824.0);
  // What a box shows (its log line says so first); the exceptions' own log
  // lines are the log's, not the user's.
  for (const auto& entry : log.ofType("ERROR")) {
    const std::size_t shown = entry.message.find(" dialog.\n");
    if (entry.message.rfind("show ", 0) == 0 && shown != std::string::npos)
      std::fprintf(stderr, "  told: %s\n", entry.message.c_str() + shown + 9);
  }
  log.clear();
  return seconds;
}

inline void watchResident(double limitGb) {
  std::thread([limitGb] {
    for (;;) {
      const double gb = residentGb();
      if (gb > limitGb) {
        std::fprintf(stderr, "killed: resident memory %.2f GiB passed the limit of %.1f GiB\n", gb, limitGb);
        std::fflush(stderr);
        std::_Exit(3);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }).detach();
}
