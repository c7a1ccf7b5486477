#pragma once
// The process's heap policy. The system allocates and frees large blocks all
// the time (frames, audio blocks, whole files, documents). By default the
// C library hands such blocks back to the kernel as soon as they are freed,
// so the next block of the same size faults every page in again, which costs
// more than the work done in it. Start-up keeps freed memory in the process.
//
// Memory touched for the first time is dear too: on a virtual machine every
// fault of a 4 KiB page leaves the guest, and opening a large project
// touches some 150 MB. The heap of the main thread, where projects are read
// and their objects made, is therefore reserved ahead in one stretch that
// the kernel may back with 2 MiB pages, one fault where 512 were.
#include <cstddef>

namespace Platform {

// The main heap's stretch backed by large pages where the kernel allows it.
inline constexpr std::size_t kLargePageHeap = std::size_t{512} << 20;

// Blocks up to 32 MB come from the heap. The main heap grows in stretches
// of kLargePageHeap, the first of them advised for large pages, and keeps
// that much freed memory (a thread's heap 64 MB) for the next blocks,
// unless the process's data or address space is limited. Safe
// to call more than once and from any thread; best called first thing in
// main.
void keepFreedMemory();

}  // namespace Platform
