#include "platform/os/memory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREN_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif

namespace Platform {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
// The C library's own switch: every growth of its heaps advised for large
// pages, in whole large pages.
constexpr const char* kAdviseLargePages = "glibc.malloc.hugetlb=1";
// Set while the program starts again: "=" and the tunables it had, or
// nothing when it had none.
constexpr const char* kStartedAgain = "TAVREN_HEAP_STARTED_AGAIN";

// Pages of 2 MiB go only to memory advised for them. Where every page may
// be one, there is nothing to advise; where none may, nothing to gain.
bool largePagesOnlyWhereAdvised() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  return modes.find("[madvise]") != std::string::npos;
}

// The environment as the program found it, for the programs it starts.
void restoreTunables(const char* before) {
  if (before[0] == '=')
    ::setenv(kTunables, before + 1, 1);
  else
    ::unsetenv(kTunables);
  ::unsetenv(kStartedAgain);
}

}  // namespace

void keepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The largest threshold the C library accepts; setting it also stops
    // the library from moving the thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  });
}

void startWithHeapPolicy(char** argv) {
  keepFreedMemory();
#ifndef TAVREN_SANITIZER_HEAP
  if (const char* before = std::getenv(kStartedAgain)) return restoreTunables(before);
  const char* tunables = std::getenv(kTunables);
  // A choice of the user's own stands.
  if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return;
  if (argv == nullptr || argv[0] == nullptr || !largePagesOnlyWhereAdvised()) return;
  const std::string before = tunables != nullptr ? std::string("=") + tunables : std::string();
  const std::string with = tunables != nullptr && tunables[0] != '\0'
                               ? std::string(tunables) + ":" + kAdviseLargePages
                               : std::string(kAdviseLargePages);
  ::setenv(kStartedAgain, before.c_str(), 1);
  ::setenv(kTunables, with.c_str(), 1);
  ::execv("/proc/self/exe", argv);
  // Not started again: it runs on as it is.
  restoreTunables(before.c_str());
#else
  (void)argv;
#endif
}

std::uint64_t heapBytesInUse() {
#ifdef TAVREN_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace Platform
