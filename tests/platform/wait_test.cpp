#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/os/error.h"
#include "platform/os/wait.h"
#include "support/test_support.h"

using namespace Platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WaitObjects, ManualEventStaysSignalledAutoEventIsConsumed) {
  auto manual = EventObject::create(true, false);
  auto automatic = EventObject::create(false, true);
  ASSERT_TRUE(manual && automatic);
  EXPECT_EQ(waitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);
  manual->set();
  EXPECT_EQ(waitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(waitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  manual->reset();
  EXPECT_EQ(waitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);

  EXPECT_EQ(waitForSingleObject(automatic.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(waitForSingleObject(automatic.get(), 0), WAIT_TIMEOUT);
  // Two sets before a wait wake one waiter once.
  automatic->set();
  automatic->set();
  EXPECT_EQ(waitForSingleObject(automatic.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(waitForSingleObject(automatic.get(), 0), WAIT_TIMEOUT);
}

TEST(WaitObjects, SemaphoreCountsPlacesUpToItsMaximum) {
  auto semaphore = SemaphoreObject::create(2, 2);
  ASSERT_TRUE(semaphore);
  EXPECT_EQ(waitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(waitForSingleObject(semaphore.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(waitForSingleObject(semaphore.get(), 0), WAIT_TIMEOUT);
  std::int32_t previous = -1;
  EXPECT_TRUE(semaphore->release(2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(semaphore->release(1));
  EXPECT_EQ(getLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(semaphore->count(), 2);

  EXPECT_FALSE(SemaphoreObject::create(3, 2));
  EXPECT_FALSE(SemaphoreObject::create(0, 0));
  EXPECT_EQ(getLastError(), ERROR_INVALID_PARAMETER);
}

TEST(WaitObjects, WaitForMultipleReportsLowestSignalledIndex) {
  auto a = EventObject::create(false, false);
  auto b = EventObject::create(false, true);
  auto c = EventObject::create(false, true);
  const HANDLE handles[] = {a.get(), b.get(), c.get()};
  EXPECT_EQ(waitForMultipleObjects(3, handles, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(waitForMultipleObjects(3, handles, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(waitForMultipleObjects(3, handles, 0), WAIT_TIMEOUT);

  EXPECT_EQ(waitForMultipleObjects(0, handles, 0), WAIT_FAILED);
  const HANDLE none[] = {nullptr};
  EXPECT_EQ(waitForMultipleObjects(1, none, 0), WAIT_FAILED);
  EXPECT_EQ(getLastError(), ERROR_INVALID_HANDLE);
}

TEST(WaitObjects, WaitWakesWhenAnotherThreadSignals) {
  auto event = EventObject::create(true, false);
  const pid_t waiter = TestSupport::threadId();
  std::thread setter([&] {
    TestSupport::eventually([&] { return TestSupport::isBlocked(waiter); });
    event->set();
  });
  EXPECT_EQ(waitForSingleObject(event.get(), 60000), WAIT_OBJECT_0);
  setter.join();
}

TEST(WaitObjects, TimeoutIsHonoured) {
  auto event = EventObject::create(true, false);
  const auto start = Clock::now();
  EXPECT_EQ(waitForSingleObject(event.get(), 50), WAIT_TIMEOUT);
  EXPECT_GE(Clock::now() - start, 50ms);
}

TEST(WaitObjects, PeriodicTimerTicksAfterEachPeriod) {
  auto timer = TimerObject::create();
  ASSERT_TRUE(timer);
  const auto start = Clock::now();
  ASSERT_TRUE(timer->set(100, 100));
  EXPECT_EQ(waitForSingleObject(timer.get(), 60000), WAIT_OBJECT_0);
  const auto first = Clock::now() - start;
  EXPECT_GE(first, 95ms);
  EXPECT_EQ(waitForSingleObject(timer.get(), 60000), WAIT_OBJECT_0);
  EXPECT_GE(Clock::now() - start, 195ms);
  // Auto-reset: a satisfied wait consumed the tick.
  EXPECT_EQ(waitForSingleObject(timer.get(), 0), WAIT_TIMEOUT);
  ASSERT_TRUE(timer->cancel());
  EXPECT_EQ(waitForSingleObject(timer.get(), 250), WAIT_TIMEOUT);

  // A due time of 0 signals (at once; the bound only stops a hang).
  ASSERT_TRUE(timer->set(0, 0));
  EXPECT_EQ(waitForSingleObject(timer.get(), 60000), WAIT_OBJECT_0);
}
