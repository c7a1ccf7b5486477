#include "platform/os/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/error.h"

namespace Platform {

namespace {
pid_t currentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }
constexpr std::size_t kNameLimit = 15;
}  // namespace

bool niceOfPriority(int level, int& nice) {
  switch (level) {
    case THREAD_PRIORITY_IDLE: nice = 19; return true;
    case THREAD_PRIORITY_LOWEST: nice = 10; return true;
    case THREAD_PRIORITY_BELOW_NORMAL: nice = 5; return true;
    case THREAD_PRIORITY_NORMAL: nice = 0; return true;
    case THREAD_PRIORITY_ABOVE_NORMAL: nice = -5; return true;
    case THREAD_PRIORITY_HIGHEST: nice = -10; return true;
    case THREAD_PRIORITY_TIME_CRITICAL: nice = -20; return true;
    default: return false;
  }
}

bool setThreadPriority(int level) {
  int nice = 0;
  if (!niceOfPriority(level, nice)) {
    setLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Linux threads carry their own nice value, addressed by thread id.
  const pid_t tid = currentTid();
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
  if (errno != EACCES && errno != EPERM) {
    setLastErrorFromErrno(errno);
    return false;
  }
  // Going below the current nice value needs RLIMIT_NICE room: use the
  // lowest value the limit allows.
  rlimit limit{};
  int floor = getThreadNice();
  if (::getrlimit(RLIMIT_NICE, &limit) == 0) {
    const int allowed = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 40 ? -20 : 20 - static_cast<int>(limit.rlim_cur);
    if (allowed < floor) floor = allowed;
  }
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice > floor ? nice : floor) == 0) return true;
  setLastErrorFromErrno(errno);
  return false;
}

int getThreadNice() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(currentTid()));
}

void setThreadName(const std::string& name) {
  std::size_t length = name.size() < kNameLimit ? name.size() : kNameLimit;
  // Step back over continuation bytes so a multi-byte character is not cut.
  if (length < name.size())
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  ::pthread_setname_np(::pthread_self(), name.substr(0, length).c_str());
}

std::string getThreadName() {
  char buffer[kNameLimit + 1] = {};
  ::pthread_getname_np(::pthread_self(), buffer, sizeof(buffer));
  return buffer;
}

}  // namespace Platform
