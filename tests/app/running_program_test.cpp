// The real program as the system runs it: started, traced from its start,
// sent real signals, failing to start. Signals reach it from outside: the
// reader of its output that leaves (tavren2 2>&1 | head -1), a file-size
// limit's and others sent to it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// The program with its standard output and error on one pipe, as a shell
// pipeline gives them; traced, the child asks its parent to trace it from
// the start (and ends with 126 where it may not).
class RunningProgram {
 public:
  explicit RunningProgram(const std::filesystem::path& dataHome, bool traced = false) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(ends[1], 1);
      ::dup2(ends[1], 2);
      ::close(ends[0]);
      ::close(ends[1]);
      ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("TAVREN_TEST_BOXES", "1", 1);
      // The toolkit then writes a line of its own as it starts.
      ::unsetenv("XDG_RUNTIME_DIR");
      if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
      ::execl(TAVREN_PROGRAM, TAVREN_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    output_ = ends[0];
  }
  ~RunningProgram() {
    closeOutput();
    if (pid_ > 0 && running()) ::kill(pid_, SIGKILL);
    if (pid_ > 0 && !exited_) ::waitpid(pid_, &status_, 0);
  }

  pid_t pid() const { return pid_; }

  // Reads up to the end of the first line, as `head -1` does; false when
  // none comes within the bound or the output ends first. Each wait for
  // output lasts a tick at most, after which whileWaiting runs.
  bool readFirstLine(std::chrono::seconds bound, const std::function<void()>& whileWaiting = {}) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (char c = 0; c != '\n';) {
      pollfd ready{output_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const int tick = whileWaiting ? 10 : static_cast<int>(left.count());
      const int polled = ::poll(&ready, 1, std::min(tick, static_cast<int>(left.count())));
      if (polled < 0) return false;
      if (polled == 0) {
        if (whileWaiting) whileWaiting();
        continue;
      }
      if (::read(output_, &c, 1) != 1) return false;
    }
    return true;
  }
  // The reader leaves: later writes meet a pipe without reader.
  void closeOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
  }

  bool running() {
    if (exited_) return false;
    // A traced program's stop is no end.
    if (::waitpid(pid_, &status_, WNOHANG) != pid_ || WIFSTOPPED(status_)) return true;
    exited_ = true;
    return false;
  }
  std::string howItEnded() const {
    if (!exited_) return "running";
    if (WIFSIGNALED(status_)) return "ended by signal " + std::to_string(WTERMSIG(status_));
    return "exited with " + std::to_string(WEXITSTATUS(status_));
  }

  // A file of the process's own folder in /proc.
  std::string procFile(const char* name) const {
    return TestSupport::readFile("/proc/" + std::to_string(pid_) + "/" + name);
  }

  // True while the signal waits to be delivered to the process.
  bool pending(int signal) const {
    std::istringstream status(procFile("status"));
    const unsigned long long bit = 1ull << (signal - 1);
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) {
        if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
      }
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

TEST(StraySignals, TheProgramOutlivesAReaderThatLeftAndSignalsSentToIt) {
  TestSupport::TempDir home;
  RunningProgram program(home.path());
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.readFirstLine(120s)) << program.howItEnded();
  program.closeOutput();
  for (const int signal : {SIGPIPE, SIGPROF, SIGXFSZ}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(::kill(program.pid(), signal), 0);
    // Delivered once it no longer waits; a signal that ends the process
    // does so as it is delivered.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (program.running() && program.pending(signal) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(program.running()) << program.howItEnded();
    EXPECT_FALSE(program.pending(signal)) << "not delivered within the bound";
  }
}

// Whoever started the program sees a start that failed: a data folder
// that cannot be made (a file where its parent should be) ends it with 1.
TEST(Start, AStartThatFailsExitsWithOne) {
  TestSupport::TempDir home;
  TestSupport::writeFile(home / "file", "x");
  RunningProgram program(home / "file" / "share");
  ASSERT_GT(program.pid(), 0);
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (program.running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(program.howItEnded(), "exited with 1");
}

// The program starts once: a process that starts itself again pays for a
// second start, and under the dynamic loader, a debugger or a checker it
// would not start as it was started. Traced from its start to its first
// line of output, it replaces its image by no other.
TEST(Start, TheProgramStartsOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a checker may start the program again itself";
#endif
  TestSupport::TempDir home;
  RunningProgram program(home.path(), true);
  const pid_t pid = program.pid();
  ASSERT_GT(pid, 0);
  int status = 0;
  // Stopped as its own start replaced the child.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "no tracing here";
  ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP) << status;
  const auto data = [](long value) { return reinterpret_cast<void*>(value); };
  ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, pid, nullptr, data(PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL)), 0);
  ASSERT_EQ(::ptrace(PTRACE_CONT, pid, nullptr, nullptr), 0);
  int starts = 0;
  bool ended = false;
  // Only its first thread is traced: each of its stops is passed on, a
  // signal with the signal. An end is left for the program's own wait.
  const auto passStops = [&] {
    siginfo_t info{};
    while (!ended && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid) {
      ended = info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
      if (ended || ::waitpid(pid, &status, 0) != pid) break;
      const bool exec = status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8));
      starts += exec ? 1 : 0;
      ::ptrace(PTRACE_CONT, pid, nullptr, data(exec ? 0 : WSTOPSIG(status)));
    }
  };
  EXPECT_TRUE(program.readFirstLine(120s, passStops)) << (ended ? "it ended" : "no output");
  passStops();
  EXPECT_EQ(starts, 0) << "the program started itself again";
}

}  // namespace
