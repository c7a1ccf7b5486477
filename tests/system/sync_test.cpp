#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/thread.h"
#include "platform/os/wait.h"
#include "support/test_support.h"
#include "system/process.h"
#include "system/sync.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SyncTimer, SignalsOnePeriodLaterThenEveryPeriod) {
  Sync::Timer timer, slower;
  const auto start = Clock::now();
  timer.setInterval(200);
  slower.setInterval(1000);
  // Its first tick comes before the slower timer's, however late this
  // thread wakes to see them (the lower handle wins when both are set).
  const Platform::HANDLE both[] = {timer.getHandle(), slower.getHandle()};
  ASSERT_EQ(Platform::waitForMultipleObjects(2, both, 60000), Platform::WAIT_OBJECT_0);
  const auto first = Clock::now() - start;
  ASSERT_EQ(Platform::waitForSingleObject(timer.getHandle(), 60000), Platform::WAIT_OBJECT_0);
  const auto second = Clock::now() - start;
  EXPECT_GE(first, 195ms);
  EXPECT_GE(second, 395ms);
  timer.clear();
  EXPECT_EQ(Platform::waitForSingleObject(timer.getHandle(), 300), Platform::WAIT_TIMEOUT);
}

TEST(SyncSemaphore, MaximumIsSetOnceAndZeroMeansUnbounded) {
  Sync::Semaphore unbounded;
  unbounded.setMax(0);
  EXPECT_FALSE(unbounded.exists());
  unbounded.acquire();  // returns at once
  Sync::Semaphore bound;
  bound.setMax(2);
  bound.setMax(5);
  EXPECT_EQ(bound.getMax(), 2);
  bound.acquire();
  bound.acquire();
  Sync::Event cancel;
  cancel.set();
  EXPECT_FALSE(bound.acquire(cancel));
  bound.release(1);
  EXPECT_TRUE(bound.acquire(cancel));
}

TEST(SyncEvent, WaitReturnsOnceSetFromAnotherThread) {
  Sync::Event event;
  const pid_t waiter = TestSupport::threadId();
  std::thread setter([&] {
    TestSupport::eventually([&] { return TestSupport::isBlocked(waiter); });
    event.set();
  });
  event.wait();
  setter.join();
  Sync::Event other;
  EXPECT_TRUE(event.waitEither(other));
  event.reset();
  other.set();
  EXPECT_FALSE(event.waitEither(other));
}

namespace {
int g_level = 0;
int levelSource(const char* key) { return std::string(key) == "MainThreadPriority" ? g_level : 0; }
}  // namespace

TEST(ThreadPriority, SettingOfZeroOrAbsentLeavesThePriority) {
  std::thread thread([] {
    const int before = Platform::getThreadNice();
    System::Process::setSettingSource(nullptr);
    System::Process::SetThreadPriority("MainThreadPriority");
    System::Process::setSettingSource(&levelSource);
    g_level = 0;
    System::Process::SetThreadPriority("MainThreadPriority");
    EXPECT_EQ(Platform::getThreadNice(), before);
    g_level = Platform::THREAD_PRIORITY_LOWEST;
    System::Process::SetThreadPriority("MainThreadPriority");
    EXPECT_EQ(Platform::getThreadNice(), 10);
  });
  thread.join();
  System::Process::setSettingSource(nullptr);
}

TEST(ThreadPriority, BadLevelIsLoggedAndIgnored) {
  TestSupport::LogCapture log;
  System::Process::setSettingSource(&levelSource);
  g_level = 7;
  std::thread thread([] { System::Process::SetThreadPriority("MainThreadPriority"); });
  thread.join();
  System::Process::setSettingSource(nullptr);
  const auto errors = log.ofType("ERROR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].tag, "Exception");
  EXPECT_NE(errors[0].message.find("::SetThreadPriority() failed in System::Process::SetThreadPriority()"),
            std::string::npos)
      << errors[0].message;
}
