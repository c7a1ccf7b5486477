#pragma once
// The process's heap policy. The system allocates and frees large blocks all
// the time (frames, audio blocks, whole files, documents). By default the
// C library hands such blocks back to the kernel as soon as they are freed,
// so the next block of the same size faults every page in again, which costs
// more than the work done in it. Start-up keeps freed memory in the process.
namespace Platform {

// Blocks up to 32 MB come from the heap and freed memory is handed back only
// beyond 64 MB. Safe to call more than once and from any thread.
void keepFreedMemory();

}  // namespace Platform
