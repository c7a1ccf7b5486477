#include "platform/os/system_info.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/neighbours.h"

namespace Platform {

SystemMetrics queryDesktopMetrics() {
  SystemMetrics metrics;
  if (auto query = neighbours().desktopMetrics) query(metrics);
  return metrics;
}

std::uint64_t getTickCount64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

bool getPhysicallyInstalledSystemMemory(std::uint64_t& kilobytes) {
  errno = 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) {
    setLastError(errno != 0 ? win32FromErrno(errno) : ERROR_NOT_SUPPORTED);
    return false;
  }
  kilobytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 1024;
  return true;
}

bool isUserUiLanguageJapanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // "ja_JP.UTF-8", "ja", "ja@x": the language is the letters before the rest.
    const std::string_view text(value);
    const std::size_t end = text.find_first_of("_.@");
    return text.substr(0, end) == "ja";
  }
  return false;
}

void outputDebugString(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace Platform
