#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/static_callback.h"
#include "system/sync.h"
#include "system/timer.h"

using namespace std::chrono_literals;
using TestSupport::runLoopFor;

TEST(SystemTimer, ResetKeepsTheIdAndTheNewIntervalAndCallbackApply) {
  Platform::Ui::Application app;
  System::Timer timer;
  int first = 0, second = 0;
  timer.set(5000, [&] { ++first; });
  const auto id = timer.getId();
  ASSERT_NE(id, 0u);
  timer.set(20, [&] {
    if (++second == 3) Platform::Ui::postQuitMessage(0);
  });
  EXPECT_EQ(timer.getId(), id);
  EXPECT_EQ(runLoopFor(60s), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3);
}

TEST(SystemTimer, ClearStopsTheTimerAndForgetsItsCallback) {
  Platform::Ui::Application app;
  System::Timer never;
  never.clear();  // never set: nothing
  System::Timer timer;
  int calls = 0;
  timer.set(10, [&] { ++calls; });
  const auto id = timer.getId();
  timer.clear();
  timer.clear();
  EXPECT_FALSE(timer.isRunning());
  // A tick for a cleared id calls nothing.
  System::Timer::timerProc(id);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(Platform::UiThread::killTimer(id));
}

TEST(SystemTimer, CallbackMayClearItsOwnTimer) {
  Platform::Ui::Application app;
  System::Timer timer, quit;
  int calls = 0;
  timer.set(10, [&] {
    ++calls;
    timer.clear();
    // Several periods pass before the loop ends.
    quit.set(100, [] { Platform::Ui::postQuitMessage(0); });
  });
  EXPECT_EQ(runLoopFor(60s), 0);
  EXPECT_EQ(calls, 1);
}

TEST(SystemTimer, DestructionClears) {
  Platform::Ui::Application app;
  std::uintptr_t id = 0;
  {
    System::Timer timer;
    timer.set(10, [] {});
    id = timer.getId();
  }
  EXPECT_FALSE(Platform::UiThread::killTimer(id));
}

TEST(SystemTimer, FailedSetRaisesAndLeavesTheTimerStopped) {
  TestSupport::LogCapture log;
  System::Timer timer;  // no user-interface thread exists
  try {
    timer.set(10, [] {});
    ADD_FAILURE() << "set did not throw";
  } catch (const std::exception& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("SetTimer() failed.", 0), 0u) << text;
    EXPECT_NE(text.find("[Place]\nSystem::Timer::set()"), std::string::npos) << text;
  }
  EXPECT_FALSE(timer.isRunning());
}

TEST(StaticCallback, CallsTheSlotOrRaisesWithoutOne) {
  using Compare = System::StaticCallback<int, std::int64_t, std::int64_t, std::int64_t>;
  TestSupport::LogCapture log;
  try {
    Compare::callbackStatic(1, 2, 3);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "no callback.\n\n[Place]\nSystem::StaticCallback<int,__int64,__int64,__int64>::callbackStatic()");
  }
  Compare::slot = [](std::int64_t a, std::int64_t b, std::int64_t sort) { return static_cast<int>(a - b + sort); };
  EXPECT_EQ(Compare::callbackStatic(5, 2, 10), 13);
  Compare::slot = nullptr;
}

TEST(SyncTimer, DrivesAWaitHandleCallbackOnTheUiThread) {
  Platform::Ui::Application app;
  Sync::Timer timer;
  int ticks = 0;
  const auto uiThread = std::this_thread::get_id();
  bool onUiThread = true;
  Platform::Ui::addWaitHandle(timer.getHandle(), [&] {
    onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
    if (++ticks < 3) return;
    timer.clear();
    Platform::Ui::removeWaitHandle(timer.getHandle());
    Platform::Ui::postQuitMessage(0);
  });
  timer.setInterval(20);
  EXPECT_EQ(runLoopFor(60s), 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(Platform::Ui::getWaitHandleCount(), 0u);
}
