#include "platform/os/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/error.h"

namespace Platform {

namespace {

const std::vector<std::string>* g_testArguments = nullptr;

// The kernel's copy of argv: each argument ends with a NUL.
bool readProcessArguments(std::vector<std::string>& arguments) {
  const int file = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(file, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      setLastErrorFromErrno(errno);
      ::close(file);
      return false;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(file);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\0', at);
    const std::size_t stop = end == std::string::npos ? bytes.size() : end;
    arguments.push_back(bytes.substr(at, stop - at));
    at = stop + 1;
  }
  return true;
}

}  // namespace

bool getCommandLineArguments(std::vector<std::string>& arguments) {
  arguments.clear();
  if (g_testArguments == nullptr) return readProcessArguments(arguments);
  arguments = *g_testArguments;
  return true;
}

void setCommandLineForTesting(const std::vector<std::string>* arguments) { g_testArguments = arguments; }

}  // namespace Platform
