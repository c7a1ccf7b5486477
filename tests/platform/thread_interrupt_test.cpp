#include "platform/os/thread_interrupt.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "support/test_support.h"

namespace {

std::atomic<std::uintptr_t> g_ranOn{0};
std::atomic<bool> g_ran{false};

void onInterrupt() {
  g_ranOn = Platform::currentThreadToken().id;
  errno = EINTR;
  g_ran = true;
}

// A thread busy in a loop that calls nothing runs the handler itself, at
// once, and finds its errno as it left it.
TEST(ThreadInterrupt, TheHandlerRunsOnTheBusyThreadItInterrupts) {
  g_ran = false;
  g_ranOn = 0;
  Platform::setThreadInterruptHandler(&onInterrupt);
  std::atomic<std::uintptr_t> busy{0};
  int errnoAfter = 0;
  std::thread worker([&] {
    errno = ERANGE;
    busy = Platform::currentThreadToken().id;
    while (!g_ran) {
    }
    errnoAfter = errno;
  });
  while (busy == 0) std::this_thread::yield();
  Platform::interruptThread({busy});
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!g_ran && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  EXPECT_TRUE(g_ran) << "the handler never ran";
  g_ran = true;
  worker.join();
  EXPECT_EQ(g_ranOn, busy.load());
  EXPECT_EQ(errnoAfter, ERANGE);
}

std::atomic<pid_t> g_tickedOn{0};
std::atomic<int> g_ticks{0};

void onLibraryTick(int) {
  g_tickedOn = ::gettid();
  ++g_ticks;
}

// A profiler's tick reaches the library's handler on the thread that takes
// ticks, wherever it was raised, and nowhere while no thread takes them.
TEST(ThreadInterrupt, ProfilerTicksReachOnlyTheThreadThatTakesThem) {
  struct sigaction library {};
  struct sigaction before {};
  library.sa_handler = onLibraryTick;
  sigemptyset(&library.sa_mask);
  ASSERT_EQ(::sigaction(SIGPROF, &library, &before), 0);
  Platform::routeProfilerTicks();
  std::atomic<pid_t> taker{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Platform::takeProfilerTicks();
    taker = ::gettid();
    while (!done) {
    }
  });
  struct Restore {
    std::atomic<bool>& done;
    std::thread& worker;
    const struct sigaction& before;
    ~Restore() {
      Platform::dropProfilerTicks();
      done = true;
      worker.join();
      ::sigaction(SIGPROF, &before, nullptr);
    }
  } restore{done, worker, before};
  ASSERT_TRUE(TestSupport::eventually([&] { return taker != 0; }));
  const struct {
    const char* raisedOn;
    pthread_t thread;
  } cases[] = {{"another thread", ::pthread_self()}, {"the thread that takes them", worker.native_handle()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raisedOn);
    const int ticks = g_ticks;
    g_tickedOn = 0;
    ::pthread_kill(c.thread, SIGPROF);
    EXPECT_TRUE(TestSupport::eventually([&] { return g_ticks == ticks + 1; }));
    EXPECT_EQ(g_tickedOn, taker.load());
  }
  Platform::dropProfilerTicks();
  const int ticks = g_ticks;
  // A signal a thread raises on itself is handled before raise returns.
  ::raise(SIGPROF);
  EXPECT_EQ(g_ticks, ticks) << "a tick that no thread takes is dropped";
}

}  // namespace
