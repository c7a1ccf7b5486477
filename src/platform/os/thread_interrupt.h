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
//
// A profiler's ticks, which change a script library's hooks as an
// interrupt does, are kept to one thread in the same way.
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

// A library's profiler that ticks on the process's CPU-time signal (LuaJIT's)
// changes the hooks of the state it watches from its signal handler. The
// system hands a tick to whichever thread of the process happened to run,
// so that handler would change a state's hooks on one thread while another
// thread runs the state, and leave them broken. Routed, a tick reaches the
// library's handler only on the thread that takes ticks: one that lands on
// another thread is sent on to it, and one that comes while no thread
// takes them is dropped. A tick and an interrupt never run inside each
// other.
//
// Takes the handler the library's profiler has just set for its ticks and
// puts the router in its place; with no handler set, nothing changes.
// Call it after each start of the profiler, while no thread takes ticks.
void routeProfilerTicks();
// The calling thread takes the ticks from now on, until the next call of
// either: it runs the state the profiler watches.
void takeProfilerTicks();
// No thread takes them; before the profiler stops or moves to another state.
void dropProfilerTicks();

}  // namespace Platform
