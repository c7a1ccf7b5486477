#include "platform/os/thread_interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Ignored by default: an interrupt that arrives before the handler, or one
// from outside, ends nothing.
constexpr int kSignal = SIGURG;
// The profiler's tick: the CPU-time timer's signal.
constexpr int kTick = SIGPROF;

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

std::atomic<ThreadInterruptHandler> g_handler{nullptr};

void onSignal(int) {
  const int saved = errno;
  if (const ThreadInterruptHandler handler = g_handler.load(std::memory_order_acquire)) handler();
  errno = saved;
}

// The handler the library set for its ticks, of either kind.
std::atomic<void (*)(int)> g_tickHandler{nullptr};
std::atomic<void (*)(int, siginfo_t*, void*)> g_tickAction{nullptr};
// The kernel's id of the thread that takes ticks; 0 for none.
std::atomic<pid_t> g_taker{0};

pid_t selfId() {
  thread_local pid_t id = 0;
  if (id == 0) id = static_cast<pid_t>(::syscall(SYS_gettid));
  return id;
}

void onTick(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  const pid_t taker = g_taker.load(std::memory_order_acquire);
  if (taker == selfId()) {
    if (const auto action = g_tickAction.load(std::memory_order_acquire)) {
      action(signal, info, context);
    } else if (const auto handler = g_tickHandler.load(std::memory_order_acquire)) {
      handler(signal);
    }
  } else if (taker != 0) {
    // A thread that ended meanwhile has handed its id back: the signal then
    // finds no thread of this process, or one that drops it.
    ::syscall(SYS_tgkill, ::getpid(), taker, signal);
  }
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
    sigaddset(&action.sa_mask, kTick);
    ::sigaction(kSignal, &action, nullptr);
  });
}

void interruptThread(ThreadToken thread) {
  pthread_t target{};
  std::memcpy(&target, &thread.id, sizeof(target));
  ::pthread_kill(target, kSignal);
}

void routeProfilerTicks() {
  struct sigaction current {};
  if (::sigaction(kTick, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0) {
    if (current.sa_sigaction == &onTick) return;
    g_tickAction.store(current.sa_sigaction, std::memory_order_release);
    g_tickHandler.store(nullptr, std::memory_order_release);
  } else {
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) return;
    g_tickHandler.store(current.sa_handler, std::memory_order_release);
    g_tickAction.store(nullptr, std::memory_order_release);
  }
  struct sigaction router = current;
  router.sa_sigaction = &onTick;
  router.sa_flags |= SA_SIGINFO;
  sigaddset(&router.sa_mask, kSignal);
  ::sigaction(kTick, &router, nullptr);
}

void takeProfilerTicks() { g_taker.store(selfId(), std::memory_order_release); }

void dropProfilerTicks() { g_taker.store(0, std::memory_order_release); }

}  // namespace Platform
