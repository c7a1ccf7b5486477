#include "platform/os/guard.h"

#include <dlfcn.h>
#include <link.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/os/file.h"

namespace Platform {

namespace {

// An abort is never caught by a guard; it is here for the fatal handler.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct GuardFrame {
  sigjmp_buf env;
  FaultReport report;
  GuardFrame* previous;
};

thread_local GuardFrame* t_frame = nullptr;
struct sigaction g_previous[NSIG];

std::atomic<FatalFaultHandler> g_fatal{nullptr};
// The thread that runs the fatal handler, and whether it has finished.
std::atomic<pid_t> g_fatalThread{0};
std::atomic<bool> g_fatalDone{false};

std::uint32_t codeOfSignal(int sig, int siCode) {
  switch (sig) {
    case SIGSEGV: return 0xC0000005u;  // access violation
    case SIGBUS: return 0xC0000006u;   // in-page error
    case SIGILL: return 0xC000001Du;   // illegal instruction
    case SIGFPE:
      switch (siCode) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        default: return 0xC0000090u;
      }
    default: return 0xC0000005u;
  }
}

void runFatalHandler(int sig) {
  const FatalFaultHandler handler = g_fatal.load();
  if (handler == nullptr) return;
  const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
  pid_t running = 0;
  if (g_fatalThread.compare_exchange_strong(running, self)) {
    handler(sig);
    g_fatalDone.store(true);
    return;
  }
  // The handler faulted itself: nothing more is tried.
  if (running == self) return;
  // Another thread's handler is at work: this fault would end the process
  // under it.
  for (int i = 0; i < 1000 && !g_fatalDone.load(); ++i) {
    const struct timespec pause { 0, 10'000'000 };
    ::nanosleep(&pause, nullptr);
  }
}

void onFault(int sig, siginfo_t* info, void* context) {
  GuardFrame* frame = sig == SIGABRT ? nullptr : t_frame;
  if (frame == nullptr) {
    runFatalHandler(sig);
    // Not ours: hand the signal to whoever had it before, else die as usual.
    const struct sigaction& prev = g_previous[sig];
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction != nullptr) {
      prev.sa_sigaction(sig, info, context);
      return;
    }
    if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
      prev.sa_handler(sig);
      return;
    }
    // SA_NODEFER leaves the signal unblocked: it is delivered at once, with
    // its default action, also when it was raised rather than a fault.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  frame->report.address = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#else
  (void)uc;
  frame->report.address = info->si_addr;
#endif
  frame->report.code = codeOfSignal(sig, info->si_code);
  siglongjmp(frame->env, 1);
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, &g_previous[sig]);
  });
}

// A fault may come from a stack overflow, so each guarding thread gets an
// alternate signal stack. When the thread ends, the stack it had before is
// put back before ours is freed, so that nothing (a sanitizer's own stack
// handling, a signal at thread exit) meets freed memory.
class AltStack {
 public:
  void ensure() {
    if (!memory_.empty()) return;
    memory_.resize(64 * 1024);
    stack_t ss{};
    ss.ss_sp = memory_.data();
    ss.ss_size = memory_.size();
    ss.ss_flags = 0;
    if (sigaltstack(&ss, &previous_) != 0) memory_.clear();
  }

  ~AltStack() {
    if (memory_.empty()) return;
    stack_t current{};
    // Only our own stack is taken down; one installed after it stays.
    if (sigaltstack(nullptr, &current) != 0 || current.ss_sp != memory_.data()) return;
    if ((previous_.ss_flags & SS_DISABLE) != 0 || previous_.ss_sp == nullptr) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    } else {
      previous_.ss_flags &= ~SS_ONSTACK;
      sigaltstack(&previous_, nullptr);
    }
  }

 private:
  std::vector<char> memory_;
  stack_t previous_{};
};

}  // namespace

void ensureFaultStack() {
  thread_local AltStack stack;
  stack.ensure();
}

void setFatalFaultHandler(FatalFaultHandler handler) {
  installHandlers();
  if (handler != nullptr) ensureFaultStack();
  g_fatal.store(handler);
}

bool callGuarded(void (*fn)(void*), void* context, FaultReport& report) {
  installHandlers();
  ensureFaultStack();
  GuardFrame frame;
  frame.previous = t_frame;
  if (sigsetjmp(frame.env, 1) != 0) {
    t_frame = frame.previous;
    report = frame.report;
    return false;
  }
  t_frame = &frame;
  fn(context);
  t_frame = frame.previous;
  return true;
}

std::string moduleOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string name = info.dli_fname;
  // The main program reports an empty name through dladdr on some systems.
  if (name.empty() && !executablePath(name)) return {};
  const auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

namespace {
void doNothing(int) {}
}  // namespace

void absorbStraySignal(StraySignal stray) {
  // In the order of StraySignal.
  constexpr int kStraySignals[] = {SIGPIPE, SIGPROF, SIGXFSZ};
  static std::once_flag once[std::size(kStraySignals)];
  const auto index = static_cast<std::size_t>(stray);
  std::call_once(once[index], [signal = kStraySignals[index]] {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
      return;
    }
    struct sigaction action {};
    action.sa_handler = doNothing;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  });
}

}  // namespace Platform
