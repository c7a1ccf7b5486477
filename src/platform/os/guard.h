#pragma once
// Structured-exception guard: a hardware fault (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL) inside a guarded call unwinds back into the guard instead of
// killing the process. Used around calls into code the system does not
// control (plugin modules, codecs, the script library).
//
// A fault that no guard catches, and an abort, end the process; a fatal
// handler may do a last, signal-safe piece of work before that.
#include <cstdint>
#include <string>

namespace Platform {

struct FaultReport {
  void* address = nullptr;  // instruction address of the fault
  std::uint32_t code = 0;   // Windows-style exception code (0xC0000005 ...)
};

// Calls fn(context). Returns true when it returned normally, false when it
// faulted (report filled). The guarded code must not own objects with
// destructors across the fault: the frames between are abandoned.
bool callGuarded(void (*fn)(void*), void* context, FaultReport& report);

// The process's last act before a fault that no guard catches, or an
// abort, ends it. The handler runs once, on the thread that faulted, inside
// the signal handler, whatever that thread was doing: it may only make
// async-signal-safe calls (signal_safe.h; no allocation, no lock, no log).
// A fault of another thread meanwhile waits for it (ten seconds at most)
// before the process ends. The calling thread gets an alternate signal
// stack, so that an overflow of its own stack still leaves the handler room.
// nullptr takes the handler away: the process then simply dies.
using FatalFaultHandler = void (*)(int signal);
void setFatalFaultHandler(FatalFaultHandler handler);

// Gives the calling thread its alternate signal stack (once), so that a
// fault on it, an overflow of its own stack included, still reaches the
// handlers. Each thread the program starts calls it first; a guarded call
// and setFatalFaultHandler do it for theirs.
void ensureFaultStack();

// The file name of the loaded module whose image holds the address, or an
// empty string when none does.
std::string moduleOfAddress(const void* address);

// Signals that end the process by default but may come at any time: a
// pipe whose reader left, a profiler tick still pending when the profiler
// stopped or sent from outside, a write past the file-size limit the
// process was started under (the write then fails with EFBIG, and the save
// says so). From the first call on, such a signal is caught by a handler
// that does nothing (unlike an ignored signal, a handler is not passed on
// to the programs the process starts). A handler set before is kept. The
// program absorbs all three first thing in main; the places that meet the
// first two call it too, for processes that do not.
enum class StraySignal { BrokenPipe, ProfilerTick, FileSizeLimit };
void absorbStraySignal(StraySignal signal);

}  // namespace Platform
