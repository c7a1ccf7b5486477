#pragma once
// Per-thread attributes: the scheduling priority given as the Win32 levels
// the system's settings use, mapped to nice values, and the thread's name as
// the OS shows it (cut to its 15-byte limit).
#include <string>

namespace Platform {

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// The nice value a priority level maps to; false for a level that is not one
// of the seven above.
bool niceOfPriority(int level, int& nice);

// Sets the calling thread's priority. A level that is not one of the seven
// fails with ERROR_INVALID_PARAMETER. Raising above what the process may
// (RLIMIT_NICE) is limited to the highest allowed priority.
bool setThreadPriority(int level);
// The calling thread's nice value.
int getThreadNice();

// Names the calling thread for the OS, cut to 15 bytes without splitting a
// UTF-8 sequence.
void setThreadName(const std::string& name);
std::string getThreadName();

}  // namespace Platform
