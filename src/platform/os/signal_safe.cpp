#include "platform/os/signal_safe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace Platform::SignalSafe {
namespace {

// Static, not on the stack: a handler may run on a small alternate stack.
char g_buffer[64 * 1024];

bool writeAll(int file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(file, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool copyAll(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return false;
  for (;;) {
    const ssize_t n = ::read(from, g_buffer, sizeof(g_buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!writeAll(to, g_buffer, static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

bool copyToNewFile(FileHandle from, const char* path) {
  const int to = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (to < 0) return false;
  const bool copied = copyAll(from, to) && ::fsync(to) == 0;
  ::close(to);
  if (!copied) ::unlink(path);
  return copied;
}

bool makeFolder(const char* path) {
  if (::mkdir(path, 0777) == 0) return true;
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(const char* path) { return ::unlink(path) == 0; }

LocalTime localTime(long utcOffset) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long seconds = static_cast<long long>(now.tv_sec) + utcOffset;
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  // Civil date of a day count since 1970-01-01 (proleptic Gregorian).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year,
          month,
          day,
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60),
          static_cast<int>(now.tv_nsec / 1000000)};
}

void writeError(const char* text) { writeAll(STDERR_FILENO, text, std::strlen(text)); }

}  // namespace Platform::SignalSafe
