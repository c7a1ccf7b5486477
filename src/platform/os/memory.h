#pragma once
// The process's heap policy. The system allocates and frees large blocks all
// the time (frames, audio blocks, whole files, documents). By default the
// C library hands such blocks back to the kernel as soon as they are freed,
// so the next block of the same size faults every page in again, which costs
// more than the work done in it. Start-up keeps freed memory in the process,
// up to a bound: more than that goes back to the kernel.
#include <cstdint>

namespace Platform {

// Blocks up to 32 MB come from the heap; the heap keeps up to 64 MB of
// freed memory for the next blocks and gives more back. Safe to call more
// than once and from any thread; main calls it as it starts.
void keepFreedMemory();

// The bytes the process's heaps hold in blocks now, of every thread. Costs
// microseconds: it walks the heaps' free lists.
std::uint64_t heapBytesInUse();
// A figure that grows with the heap and costs next to nothing, to tell
// when heapBytesInUse is worth asking: the end of the main heap (or, under
// a sanitizer's heap, the bytes it holds). Blocks that reuse freed memory,
// blocks of other threads and blocks past 32 MB do not move it.
std::uint64_t heapReach();

}  // namespace Platform
