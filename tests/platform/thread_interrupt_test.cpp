#include "platform/os/thread_interrupt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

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

}  // namespace
