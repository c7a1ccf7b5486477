#include "platform/os/memory.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREN_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif

namespace Platform {
namespace {

constexpr std::uint64_t kMappedApart = std::uint64_t{32} << 20;
constexpr std::uint64_t kKeptFreed = std::uint64_t{64} << 20;

std::atomic<std::uint64_t> g_freedBlocks{0};

}  // namespace

void keepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The largest threshold the C library accepts; setting it also stops
    // the library from moving the thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, kMappedApart);
    mallopt(M_TRIM_THRESHOLD, kKeptFreed);
  });
}

void noteFreedBlock(std::uint64_t bytes) {
  if (g_freedBlocks.fetch_add(bytes, std::memory_order_relaxed) + bytes < kKeptFreed) return;
  g_freedBlocks.store(0, std::memory_order_relaxed);
#ifndef TAVREN_SANITIZER_HEAP
  malloc_trim(kKeptFreed);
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
