// The real program as the system runs it: started, sent real signals, its
// memory read from outside. Signals reach it from outside: the reader of
// its output that leaves (tavren2 2>&1 | head -1), a file-size limit's and
// others sent to it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// The program with its standard output and error on one pipe, as a shell
// pipeline gives them.
class RunningProgram {
 public:
  explicit RunningProgram(const std::filesystem::path& dataHome) {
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
  // none comes within the bound or the output ends first.
  bool readFirstLine(std::chrono::seconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (char c = 0; c != '\n';) {
      pollfd ready{output_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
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
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return true;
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

// Where the kernel gives pages of 2 MiB, the program's main heap, where
// projects are read, is backed by them.
TEST(HeapPolicy, TheProgramsHeapIsBackedByLargePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the checkers bring a heap of their own";
#endif
  std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  std::getline(modes, mode);
  if (mode.find("[never]") != std::string::npos || mode.empty()) GTEST_SKIP() << "no large pages here";
  TestSupport::TempDir home;
  RunningProgram program(home.path());
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.readFirstLine(120s)) << program.howItEnded();
  // The heap grows as the windows are made.
  const auto end = std::chrono::steady_clock::now() + 120s;
  long large = 0;
  while (program.running() && (large = TestSupport::heapSmapsKib(program.procFile("smaps"), "AnonHugePages")) < 4096 &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_GE(large, 4096) << program.howItEnded();
}

}  // namespace
