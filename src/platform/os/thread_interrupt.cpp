#include "platform/os/thread_interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Ignored by default: an interrupt that arrives before the handler, or one
// from outside, ends nothing.
constexpr int kSignal = SIGURG;

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

std::atomic<ThreadInterruptHandler> g_handler{nullptr};

void onSignal(int) {
  const int saved = errno;
  if (const ThreadInterruptHandler handler = g_handler.load(std::memory_order_acquire)) handler();
  errno = saved;
}

}  // namespace

ThreadToken currentThreadToken() {
  const pthread_t self = ::pthread_self();
  ThreadToken token;
  std::memcpy(&token.id, &self, sizeof(self));
  return token;
}

void setThreadInterruptHandler(ThreadInterruptHandler handler) {
  static std::once_flag once;
  std::call_once(once, [handler] {
    g_handler.store(handler, std::memory_order_release);
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignal, &action, nullptr);
  });
}

void interruptThread(ThreadToken thread) {
  pthread_t target{};
  std::memcpy(&target, &thread.id, sizeof(target));
  ::pthread_kill(target, kSignal);
}

}  // namespace Platform
