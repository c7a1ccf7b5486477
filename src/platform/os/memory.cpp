#include "platform/os/memory.h"

#include <malloc.h>
#include <unistd.h>

#include <mutex>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREN_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif

namespace Platform {

void keepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The largest threshold the C library accepts; setting it also stops
    // the library from moving the thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  });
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
