#pragma once
// Calls for a fatal-fault handler (guard.h). Each makes only
// async-signal-safe system calls, allocates nothing and takes no lock, so it
// may run while the process dies wherever it was: inside the allocator, with
// any lock held, in the middle of a write.
#include "platform/os/file.h"

namespace Platform::SignalSafe {

// Creates a new file at path (never replacing one) with the whole contents
// of from, read from its start, and writes it through to the disk. False on
// any failure; a file left half written is removed.
bool copyToNewFile(FileHandle from, const char* path);
// Creates the folder when it is missing (its parent must exist); true when
// it exists afterwards.
bool makeFolder(const char* path);
bool removeFile(const char* path);
// The local time now, given local time's offset from UTC in seconds (taken
// earlier with localUtcOffset, which a signal handler cannot call).
LocalTime localTime(long utcOffset);
// Writes the text to standard error.
void writeError(const char* text);

}  // namespace Platform::SignalSafe
