#pragma once
// Helpers for tests that run the user-interface loop or block on calls
// without a time-out. Header-only: a test binary that includes it links
// tv_platform_ui.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/message_loop.h"
#include "support/test_support.h"

namespace TestSupport {

// Calls onExpiry on its own thread when it still lives after the bound.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds bound, std::function<void()> onExpiry)
      : thread_([this, bound, onExpiry = std::move(onExpiry)] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, bound, [this] { return done_; })) onExpiry();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// The code a loop ends with when its watchdog quit it.
constexpr int kLoopTimedOut = 0x7EAD;

// Quits the loop with kLoopTimedOut when it still runs after the bound.
struct LoopWatchdog : Watchdog {
  explicit LoopWatchdog(std::chrono::milliseconds bound)
      : Watchdog(bound, [] { Platform::Ui::postQuitMessage(kLoopTimedOut); }) {}
};

// Ends the test process when a blocking call that has no time-out of its
// own (a join, a flush) is still blocked after the bound, so a deadlock
// fails the test instead of stalling the run.
struct Deadline : Watchdog {
  Deadline(std::chrono::milliseconds bound, const char* what)
      : Watchdog(bound, [what] {
          std::fprintf(stderr, "deadline passed: %s\n", what);
          std::fflush(stderr);
          std::_Exit(3);
        }) {}
};

// Runs the loop until something quits it; returns the loop's code, or
// kLoopTimedOut when the bound passed first.
inline int runLoopFor(std::chrono::milliseconds bound) {
  LoopWatchdog watchdog(bound);
  return Platform::Ui::runMessageLoop();
}

// The offscreen display of the user-interface objects made while it lives
// has one screen of the size (its whole area free). Made before the
// application object; the display chosen before comes back after it.
class OffscreenScreen {
 public:
  OffscreenScreen(int width, int height) {
    if (const char* before = std::getenv("QT_QPA_PLATFORM")) before_ = before;
    std::ofstream(folder_.path() / "screen.json")
        << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" << width << R"(, "height": )" << height
        << R"(, "logicalDpi": 96, "dpr": 1}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + (folder_.path() / "screen.json").string()).c_str(), 1);
  }
  ~OffscreenScreen() {
    if (before_) {
      ::setenv("QT_QPA_PLATFORM", before_->c_str(), 1);
    } else {
      ::unsetenv("QT_QPA_PLATFORM");
    }
  }
  OffscreenScreen(const OffscreenScreen&) = delete;
  OffscreenScreen& operator=(const OffscreenScreen&) = delete;

 private:
  TempDir folder_;
  std::optional<std::string> before_;
};

}  // namespace TestSupport
