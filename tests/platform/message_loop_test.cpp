#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <stdexcept>
#include <thread>

#include "platform/os/error.h"
#include "platform/os/ui_thread.h"
#include "platform/os/wait.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "support/ui_support.h"

using namespace Platform;
using namespace std::chrono_literals;
using TestSupport::runLoopFor;

TEST(MessageLoop, NeedsAnApplication) {
  EXPECT_EQ(Ui::runMessageLoop(), -1);
  auto event = EventObject::create(true, true);
  EXPECT_FALSE(Ui::addWaitHandle(event.get(), [] {}));
}

TEST(MessageLoop, OneApplicationAtATime) {
  Ui::Application first;
  ASSERT_EQ(first.status(), S_OK);
  Ui::Application second;
  EXPECT_TRUE(failed(second.status()));
  Ui::postQuitMessage(3);
  EXPECT_EQ(runLoopFor(60s), 3);
}

TEST(MessageLoop, QuitLeavesLaterTasksForTheNextRun) {
  Ui::Application app;
  int ran = 0;
  UiThread::post([&] { ++ran; });
  Ui::postQuitMessage(1);
  UiThread::post([&] { ran += 10; });
  EXPECT_EQ(runLoopFor(60s), 1);
  EXPECT_EQ(ran, 1);
  Ui::postQuitMessage(2);
  EXPECT_EQ(runLoopFor(60s), 2);
  EXPECT_EQ(ran, 11);
}

TEST(MessageLoop, RegisteringAHandleTwiceKeepsTheFirstCallback) {
  Ui::Application app;
  auto event = EventObject::create(false, true);
  int first = 0, second = 0;
  EXPECT_TRUE(Ui::addWaitHandle(event.get(), [&] {
    ++first;
    Ui::postQuitMessage(0);
  }));
  EXPECT_FALSE(Ui::addWaitHandle(event.get(), [&] { ++second; }));
  EXPECT_EQ(Ui::getWaitHandleCount(), 1u);
  EXPECT_EQ(runLoopFor(60s), 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(MessageLoop, CallbackRemovingItsOwnHandleCompletesAndIsNotCalledAgain) {
  Ui::Application app;
  auto timer = TimerObject::create();
  auto quit = TimerObject::create();
  ASSERT_TRUE(timer->set(5, 5));
  int calls = 0;
  bool completed = false;
  Ui::addWaitHandle(timer.get(), [&] {
    ++calls;
    Ui::removeWaitHandle(timer.get());
    completed = true;
    // Further ticks pass before the quit.
    quit->set(100, 0);
  });
  Ui::addWaitHandle(quit.get(), [&] {
    Ui::removeWaitHandle(quit.get());
    Ui::postQuitMessage(0);
  });
  EXPECT_EQ(runLoopFor(60s), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(completed);
  EXPECT_EQ(Ui::getWaitHandleCount(), 0u);
}

TEST(MessageLoop, ExceptionFromACallbackEndsTheLoopAndIsRethrown) {
  Ui::Application app;
  auto event = EventObject::create(true, true);
  Ui::addWaitHandle(event.get(), [] { throw std::runtime_error("callback failed"); });
  TestSupport::LoopWatchdog watchdog(60s);
  EXPECT_THROW(
      {
        try {
          Ui::runMessageLoop();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "callback failed");
          throw;
        }
      },
      std::runtime_error);
}

TEST(MessageLoop, BusyHandleDoesNotStarvePostedWork) {
  Ui::Application app;
  auto timer = TimerObject::create();
  ASSERT_TRUE(timer->set(1, 1));
  std::atomic<int> ticks{0};
  // Each callback takes longer than the period, so the handle is always ready.
  Ui::addWaitHandle(timer.get(), [&] {
    ++ticks;
    std::this_thread::sleep_for(3ms);
  });
  std::atomic<int> delivered{0};
  int ticksBefore = 0, ticksAfter = 0;
  std::thread poster([&] {
    TestSupport::eventually([&] { return ticks.load() >= 3; });
    ticksBefore = ticks.load();
    for (int i = 0; i < 20; ++i) {
      auto done = EventObject::create(true, false);
      UiThread::post([&, raw = done.get()] {
        ++delivered;
        raw->set();
      });
      if (waitForSingleObject(done.get(), 60000) != WAIT_OBJECT_0) break;
    }
    ticksAfter = ticks.load();
    Ui::postQuitMessage(0);
  });
  EXPECT_EQ(runLoopFor(60s), 0);
  poster.join();
  EXPECT_EQ(delivered.load(), 20);
  // The handle kept firing while the posts were served.
  EXPECT_GE(ticksBefore, 3);
  EXPECT_GT(ticksAfter, ticksBefore);
}

TEST(MessageLoop, NoDisplayMeansNoApplication) {
  const char* saved = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = saved != nullptr ? saved : "";
  const char* savedDisplay = std::getenv("DISPLAY");
  const std::string display = savedDisplay != nullptr ? savedDisplay : "";
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("DISPLAY");
  {
    Ui::Application app;
    EXPECT_TRUE(failed(app.status()));
    EXPECT_FALSE(UiThread::isBound());
  }
  if (saved != nullptr)
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  else
    ::unsetenv("QT_QPA_PLATFORM");
  if (savedDisplay != nullptr) ::setenv("DISPLAY", display.c_str(), 1);
  Ui::Application app;
  EXPECT_EQ(app.status(), S_OK);
}

TEST(MessageLoop, TaskThatKeepsPostingDoesNotStarveHandles) {
  Ui::Application app;
  int reposts = 0;
  std::function<void()> again = [&] {
    ++reposts;
    UiThread::post(again);
  };
  UiThread::post(again);
  auto event = EventObject::create(false, true);
  Ui::addWaitHandle(event.get(), [] { Ui::postQuitMessage(0); });
  EXPECT_EQ(runLoopFor(60s), 0);
  EXPECT_GT(reposts, 0);
}
