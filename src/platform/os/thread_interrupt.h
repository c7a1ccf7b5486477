#pragma once
// Interrupting another thread of the process: the thread runs the process's
// interrupt handler at once, between two of its instructions, wherever it
// is (in a library's C code too), then goes on. For what only that thread
// may do to data it is using at that moment, as a script library's hooks
// demand. The handler runs as a signal handler does: it may make only
// async-signal-safe calls (no allocation, no lock), and it meets the
// thread's own data half changed wherever the thread does not order its
// writes for it. A system call that an interrupt meets goes on where the
// system restarts it; a few (poll, sleeps) return early with EINTR.
#include <cstdint>

namespace Platform {

// A thread as interruptThread names it.
struct ThreadToken {
  std::uintptr_t id = 0;
};
ThreadToken currentThreadToken();

using ThreadInterruptHandler = void (*)();
// Sets the handler that every interrupt runs; the first call sets it for
// the life of the process, and later calls change nothing.
void setThreadInterruptHandler(ThreadInterruptHandler handler);

// Interrupts the thread, which must not have ended. Before a handler is
// set an interrupt does nothing.
void interruptThread(ThreadToken thread);

}  // namespace Platform
