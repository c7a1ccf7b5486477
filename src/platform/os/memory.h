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

// A block of so many bytes at the address that a library took from the
// heap and is about to free (the software device's images are heap
// blocks). A heap gives back only what is freed at its top, and each
// thread's heap keeps up to 64 MB of that: images that grow from one filter
// to the next leave every smaller one behind, and the threads that filter
// them keep their rows. Kept, they serve the next images without faulting
// their pages in again, so they go back only when memory is short: the
// process's resident memory beyond its base within an eighth of its bound
// (setResidentBound, setResidentBase), or the system's available memory
// under an eighth of what is installed. That is looked at once such blocks
// freed or about to be taken pass 64 MB since the last look (a sixteenth
// of a bound under 1 GiB). While memory is short, each
// block's pages go back as it is freed, a step of milliseconds on the
// thread that frees it; and once 64 MB of blocks were freed and kept since
// the heaps last gave back, a thread of the policy's own gives back the free
// pages of every heap (up to half a second), so that no thread that draws
// or plays waits for it; while that thread cannot be made, the calling
// thread gives back itself. Never throws for it. Any thread.
void noteFreedBlock(void* block, std::uint64_t bytes);

// A block of so many bytes about to be taken by such a library: the heap
// gives its free pages back first when the block would bring the process
// near its bound, as noteFreedBlock says. Any thread.
void noteBlockToTake(std::uint64_t bytes);

// Asks the system to back the block with huge pages while it lives, where
// it has them: the CPU path's images are read and written whole at every
// frame, and in small pages a steady frame spends a tenth more CPU time
// (its page-table walks, and the faults of each image's first frame).
// Only the whole huge pages within the block are asked for. Any thread.
void adviseHugePages(void* block, std::uint64_t bytes);

// Withdraws that from a block about to go back to the heap: the heap keeps
// what it frees and serves other blocks from it, and what it gives back
// would be filled in whole huge pages again when it is next touched, so
// that a widening chain held twice its memory. Any thread.
void withdrawHugePages(void* block, std::uint64_t bytes);

// What the heap's policy gave back since the last call: the steps of
// single blocks (on the threads that freed them) and the give-backs of
// every heap (on the policy's own thread, or on the calling one), with the
// longest of each in seconds. Any thread.
struct HeapGiveBacks {
  int steps = 0;
  double longestStep = 0;
  int wholes = 0;
  double longestWhole = 0;
};
HeapGiveBacks takeHeapGiveBacks();

// The resident memory the process should keep beyond its base (the memory
// budget's limit); 0, as at start, for none: then only the system's
// available memory says when memory is short. Any thread.
void setResidentBound(std::uint64_t bytes);

// Takes the process's resident memory now as its base, what it holds of
// its own once started (its libraries, windows and device): the bound
// counts beyond it. 0 until taken. Any thread.
void setResidentBase();

// Whether memory was short at the last look (see noteFreedBlock): then
// what is held idle for reuse goes back rather than being kept. Any thread.
bool memoryIsShort();

// The bytes the process's heaps hold in blocks now, of every thread. Costs
// microseconds: it walks the heaps' free lists.
std::uint64_t heapBytesInUse();

}  // namespace Platform
