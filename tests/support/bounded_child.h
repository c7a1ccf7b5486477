#pragma once
// Runs a piece of a test in a child process whose memory and time are
// bounded, for inputs that, handled unsafely, would grow without end or
// wait for ever: the test then fails instead of taking the machine or the
// suite with it. The child must not use the GPU device (it is not carried
// over a fork).
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>

namespace TestSupport {

// What work returned (0 to 125), or -1 when the child was killed (its memory
// ran out) or had to be stopped after the seconds given. The child's address
// space may grow by extraBytes beyond what it had at the fork.
inline int runBounded(const std::function<int()>& work, std::uint64_t extraBytes, int seconds) {
  const pid_t child = fork();
  if (child == 0) {
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + extraBytes);
    setrlimit(RLIMIT_AS, &limit);
    int result = 126;
    try {
      result = work();
    } catch (...) {
    }
    _exit(result);
  }
  if (child < 0) return -1;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd ended{pidfd, POLLIN, 0};
  const bool inTime = pidfd >= 0 && poll(&ended, 1, seconds * 1000) == 1;
  if (pidfd >= 0) close(pidfd);
  if (!inTime) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return inTime && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace TestSupport
