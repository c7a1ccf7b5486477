#pragma once
// The process's heap policy. The system allocates and frees large blocks all
// the time (frames, audio blocks, whole files, documents). By default the
// C library hands such blocks back to the kernel as soon as they are freed,
// so the next block of the same size faults every page in again, which costs
// more than the work done in it. Start-up keeps freed memory in the process,
// up to a bound: more than that goes back to the kernel.
//
// Memory touched for the first time is dear too: on a virtual machine every
// fault of a 4 KiB page leaves the guest, and opening a large project
// touches some 150 MB. Where the kernel gives pages of 2 MiB only to memory
// advised for them, the program therefore starts itself again at once with
// the C library told to advise every stretch its heap grows by: one fault
// where 512 were. The heap still grows only by what it needs.
#include <cstdint>

namespace Platform {

// Blocks up to 32 MB come from the heap; the heap keeps up to 64 MB of
// freed memory for the next blocks and gives more back. Safe to call more
// than once and from any thread.
void keepFreedMemory();

// keepFreedMemory, and the large pages above: called first thing in main
// with main's arguments, it may start the program again with the same
// arguments and returns only in the process that runs on, whose own
// children get the environment as it was. Without large pages to be had
// (or under a sanitizer's heap) it only keeps freed memory.
void startWithHeapPolicy(char** argv);

// The bytes the process's heaps hold in blocks now, of every thread. Costs
// microseconds: it walks the heaps' free lists.
std::uint64_t heapBytesInUse();

}  // namespace Platform
