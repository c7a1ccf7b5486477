#include "platform/os/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace Platform {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Grows the main heap by a stretch now, while nothing else is in it, and
// advises what it gained for large pages. Only address space is taken:
// pages are backed as they are touched.
void reserveLargePageHeap() {
  // Under a limit of data or address space, address space taken ahead
  // would be memory the program could not have.
  for (const int resource : {RLIMIT_DATA, RLIMIT_AS}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return;
  }
  mallopt(M_TOP_PAD, static_cast<int>(kLargePageHeap));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // More than the heap's free top holds, so that it must grow; called
  // through pointers the compiler cannot see through, as it drops a
  // block that is freed unused.
  void* (*volatile allocate)(std::size_t) = std::malloc;
  void (*volatile release)(void*) = std::free;
  release(allocate(mallinfo2().keepcost + kLargePage));
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = after & ~(kLargePage - 1);
  // Without large pages (or without a heap that grows) nothing changes.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

void keepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The largest threshold the C library accepts; setting it also stops
    // the library from moving the thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    reserveLargePageHeap();
  });
}

}  // namespace Platform
