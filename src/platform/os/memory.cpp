#include "platform/os/memory.h"

#include <malloc.h>

#include <mutex>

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

}  // namespace Platform
