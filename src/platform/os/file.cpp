#include "platform/os/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <utility>

#include "platform/os/error.h"
#include "platform/os/guard.h"

namespace Platform {

namespace {

std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ENOENT means a missing file when the folder exists, a missing path when not.
void setLastErrorForPath(int error, const std::string& path) {
  if (error == ENOENT && !isDirectory(parentOf(path))) {
    setLastError(ERROR_PATH_NOT_FOUND);
    return;
  }
  setLastErrorFromErrno(error);
}

std::uint64_t fileTime(const struct timespec& t) {
  constexpr std::uint64_t kEpochDifference = 11644473600ull;  // 1601 to 1970, seconds
  return (static_cast<std::uint64_t>(t.tv_sec) + kEpochDifference) * 10000000ull +
         static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

int flagsFor(bool write, FileCreation creation) {
  int flags = O_CLOEXEC | (write ? O_WRONLY : O_RDONLY);
  if (creation == FileCreation::CreateAlways) flags |= O_CREAT | O_TRUNC;
  if (creation == FileCreation::OpenAlways) flags |= O_CREAT;
  return flags;
}

// Repeats read or write until all is moved, the file ends or an error occurs.
template <typename Call, typename Byte>
bool transfer(Call call, FileHandle file, Byte* bytes, std::uint32_t size, std::uint32_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t n = call(file, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      setLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

}  // namespace

FileHandle openFile(const std::string& path, bool write, FileCreation creation) {
  FileHandle fd;
  do {
    fd = ::open(path.c_str(), flagsFor(write, creation), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setLastErrorForPath(errno, path);
    return kInvalidFile;
  }
  // A folder opens for reading here; as a file it must not.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    setLastError(ERROR_ACCESS_DENIED);
    return kInvalidFile;
  }
  return fd;
}

namespace {

std::atomic<bool> g_unnamedAllowed{true};

constexpr char kTemporaryMark[] = ".tmp";
// Previous files that a series replaces are kept under this mark, which
// no clean-up of stale temporaries removes: they may be all that is left.
constexpr char kPreviousMark[] = ".previous";

// Makes a new name beside target (with the mark) and hands it to create
// until one is free.
template <typename Create>
bool withUniqueName(const std::string& target, std::string& name, Create create, const char* mark = kTemporaryMark) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + mark + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (create(name)) return true;
    if (errno != EEXIST && errno != EINTR) {
      setLastErrorForPath(errno, name);
      return false;
    }
  }
  setLastError(ERROR_ALREADY_EXISTS);
  return false;
}

// A name made or removed in the folder reaches the disk with it; a failure
// here leaves a complete file either way, so it is not reported.
void syncFolder(const std::string& path) {
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

bool renameDurably(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    setLastErrorForPath(errno, to);
    return false;
  }
  syncFolder(parentOf(to));
  return true;
}

// What a link names, however long; false with errno set when it cannot be
// read.
bool readLink(const std::string& link, std::string& target) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) return false;
    // A link that grew meanwhile is read again, whole.
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      target = std::move(text);
      return true;
    }
    text.resize(text.size() * 2);
  }
}

// The file a link at path names, through every link on the way, also
// when it names nothing yet (the file is then made there); the path itself
// when it is no link. False for a loop of links.
bool followLinks(const std::string& path, std::string& target) {
  constexpr int kMaxLinks = 40;  // as many as the kernel follows
  target = path;
  for (int depth = 0; depth <= kMaxLinks; ++depth) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string text;
    if (!readLink(target, text)) {
      setLastErrorForPath(errno, target);
      return false;
    }
    target = !text.empty() && text.front() == '/' ? text : parentOf(target) + "/" + text;
  }
  setLastErrorFromErrno(ELOOP);
  return false;
}

// The process id in a name that withUniqueName made for target
// ("<name>.tmp<pid>-<n>"), or 0 for any other name.
pid_t temporaryOwner(const std::string& name, const std::string& base) {
  const std::string prefix = base + kTemporaryMark;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix.size());
  const auto digits = [&](std::size_t from, std::size_t to) {
    if (from >= to || to - from > 9) return false;
    for (std::size_t i = from; i < to; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  };
  if (dash == std::string::npos || !digits(prefix.size(), dash) || !digits(dash + 1, name.size())) return 0;
  return static_cast<pid_t>(std::stol(name.substr(prefix.size(), dash - prefix.size())));
}

// Without unnamed files a killed save leaves its temporary behind; the
// next save of the same file removes those whose process has ended. A
// process still running may be writing its own, which stays.
void removeStaleTemporaries(const std::string& target) {
  const std::string folder = parentOf(target);
  const auto slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::vector<DirectoryEntry> entries;
  if (!listDirectory(folder, entries)) return;
  for (const DirectoryEntry& entry : entries) {
    const pid_t owner = entry.directory ? 0 : temporaryOwner(entry.name, base);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + "/" + entry.name).c_str());
  }
}

FileHandle openTemporaryFile(const std::string& target, std::string& temporaryPath) {
  FileHandle fd = kInvalidFile;
  errno = EOPNOTSUPP;
  while (g_unnamedAllowed.load()) {
    fd = ::open(parentOf(target).c_str(), O_CLOEXEC | O_RDWR | O_TMPFILE, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) break;
  }
  // File systems without unnamed files fall back to a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    setLastErrorForPath(errno, target);
    return kInvalidFile;
  }
  removeStaleTemporaries(target);
  const bool created = withUniqueName(target, temporaryPath, [&](const std::string& name) {
    fd = ::open(name.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL, 0666);
    return fd >= 0;
  });
  if (!created) {
    temporaryPath.clear();
    return kInvalidFile;
  }
  return fd;
}

// Opens what stands at target for writing, never waiting for a FIFO's
// reader; errno tells why not (ENOENT: nothing there).
int openExisting(const std::string& target) {
  int fd;
  do {
    fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void failExisting(const std::string& target, int error) {
  struct stat st;
  if (error == ENXIO && ::stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    setLastError(ERROR_PIPE_NOT_CONNECTED);
    return;
  }
  setLastErrorForPath(error, target);
}

// Whether the sticky bit of target's folder keeps this process from
// renaming over the file: only its owner, the folder's or root may.
bool stickyKeepsOut(const std::string& target, const struct stat& file) {
  struct stat folder;
  if (::stat(parentOf(target).c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return false;
  const uid_t self = ::geteuid();
  return self != 0 && self != file.st_uid && self != folder.st_uid;
}

// Whether the file is marked immutable or append-only, which no rename may
// replace whatever the permissions say. A file that cannot be asked
// (another file system, no right to read it) is taken as neither.
bool isImmutableOrAppendOnly(const std::string& target) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  ::close(fd);
  return marked;
}

// The new file takes what the replaced one had, as far as the process may
// give it: a user who may not give the owner still keeps the group.
void takeOwnerAndMode(FileHandle fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // The file stays the process's own.
  }
  ::fchmod(fd, replaced.st_mode & 07777);
}

// Writes into a device or FIFO at target from now on: its writes may
// block again.
FileHandle writeInPlace(FileHandle fd, Replacement& replacement) {
  absorbStraySignal(StraySignal::BrokenPipe);
  replacement.inPlace = true;
  replacement.temporaryPath.clear();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// A file without a name in folder for a document staged there, else one
// in memory (a file system without unnamed files, a folder that takes
// none).
FileHandle openStagingFile(const std::string& folder, bool& inFolder) {
  inFolder = false;
  if (!folder.empty() && g_unnamedAllowed.load()) {
    int fd;
    do {
      fd = ::open(folder.c_str(), O_CLOEXEC | O_RDWR | O_TMPFILE, 0600);
    } while (fd < 0 && errno == EINTR);
    inFolder = fd >= 0;
    if (fd >= 0) return fd;
  }
  return createMemoryFile();
}

// Keeps the regular file at target open for reading (its copy) and writing,
// untouched, and opens the file where the document is staged meanwhile.
FileHandle holdTarget(const struct stat& seen, const std::function<std::string()>& stagingFolder,
                      Replacement& replacement) {
  int held;
  do {
    held = ::open(replacement.target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (held < 0 && errno == EINTR);
  if (held < 0) {
    setLastErrorForPath(errno, replacement.target);
    return kInvalidFile;
  }
  struct stat st;
  if (::fstat(held, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
    // Replaced since it was seen: what stands there now is unknown.
    ::close(held);
    setLastError(ERROR_SHARING_VIOLATION);
    return kInvalidFile;
  }
  const FileHandle staged = openStagingFile(stagingFolder(), replacement.stagedInFolder);
  if (staged == kInvalidFile) {
    const std::uint32_t error = getLastError();
    ::close(held);
    setLastError(error);
    return kInvalidFile;
  }
  replacement.heldTarget = held;
  return staged;
}

}  // namespace

FileHandle openReplacement(const std::string& path, Replacement& replacement,
                           const std::function<std::string()>& stagingFolder) {
  replacement = {};
  if (!followLinks(path, replacement.target)) return kInvalidFile;
  const std::string& target = replacement.target;
  const int existing = openExisting(target);
  if (existing < 0) {
    if (errno != ENOENT) {
      failExisting(target, errno);
      return kInvalidFile;
    }
    return openTemporaryFile(target, replacement.temporaryPath);
  }
  struct stat st;
  if (::fstat(existing, &st) != 0) {
    setLastErrorFromErrno(errno);
    ::close(existing);
    return kInvalidFile;
  }
  // A rename would put a plain file in place of a device or a FIFO.
  if (!S_ISREG(st.st_mode)) return writeInPlace(existing, replacement);
  ::close(existing);
  if (!stickyKeepsOut(target, st)) {
    const FileHandle fd = openTemporaryFile(target, replacement.temporaryPath);
    if (fd != kInvalidFile) {
      takeOwnerAndMode(fd, st);
      return fd;
    }
    // Only a folder that takes no new file leaves the file to be written over.
    if (getLastError() != ERROR_ACCESS_DENIED) return kInvalidFile;
  }
  return holdTarget(st, stagingFolder, replacement);
}

bool createStagedFile(const std::string& path, Replacement& replacement) {
  replacement = {};
  if (!followLinks(path, replacement.target) || !canReplaceStaged(replacement.target)) {
    replacement = {};
    return false;
  }
  FileHandle fd = kInvalidFile;
  const bool created = withUniqueName(replacement.target, replacement.temporaryPath, [&fd](const std::string& name) {
    fd = ::open(name.c_str(), O_CLOEXEC | O_WRONLY | O_CREAT | O_EXCL, 0666);
    return fd >= 0;
  });
  if (!created) {
    replacement.temporaryPath.clear();
    return false;
  }
  struct stat st;
  if (::stat(replacement.target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) takeOwnerAndMode(fd, st);
  ::close(fd);
  return true;
}

void setUnnamedTemporaryFilesForTesting(bool allowed) { g_unnamedAllowed.store(allowed); }

void closeFile(FileHandle file) {
  if (file >= 0) ::close(file);
}

FileHandle createMemoryFile() {
  const int fd = ::memfd_create("tavren2", MFD_CLOEXEC);
  if (fd < 0) setLastErrorFromErrno(errno);
  return fd;
}

bool readFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t& done) {
  return transfer(::read, file, static_cast<char*>(buffer), size, done);
}

bool writeFile(FileHandle file, const void* buffer, std::uint32_t size, std::uint32_t& done) {
  return transfer(::write, file, static_cast<const char*>(buffer), size, done);
}

bool seekFile(FileHandle file, std::int64_t position) {
  if (::lseek(file, static_cast<off_t>(position), SEEK_SET) < 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool fileSize(FileHandle file, std::uint64_t& size) {
  struct stat st;
  if (::fstat(file, &st) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool flushFile(FileHandle file) {
  // EINVAL: a device or a pipe, with nothing to write through.
  if (::fsync(file) != 0 && errno != EINVAL) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

namespace {

// Whether a rename may put a file at target: nothing there, a regular
// file, or a link (a rename replaces the link, never what it names); not
// a device or a FIFO put there since target was opened.
bool isReplaceable(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    setLastErrorForPath(errno, target);
    return false;
  }
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
  setLastError(ERROR_ACCESS_DENIED);
  return false;
}

}  // namespace

bool publishReplacement(FileHandle file, const Replacement& replacement) {
  if (replacement.inPlace) return true;
  const std::string& target = replacement.target;
  if (!isReplaceable(target)) return false;
  if (!replacement.temporaryPath.empty()) return renameDurably(replacement.temporaryPath, target);
  // An unnamed file gets a name of its own first (a link cannot replace a
  // file), which is renamed over target at once.
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  std::string linked;
  const bool named = withUniqueName(target, linked, [&](const std::string& name) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
  if (!named) return false;
  if (renameDurably(linked, target)) return true;
  ::unlink(linked.c_str());
  return false;
}

bool canReplaceStaged(const std::string& target) {
  // The folder takes the new name and the previous file's name of its own.
  if (::faccessat(AT_FDCWD, parentOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    setLastErrorForPath(errno, target);
    return false;
  }
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    setLastErrorForPath(errno, target);
    return false;
  }
  // A rename replaces a link, never what it names.
  if (S_ISLNK(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode) || stickyKeepsOut(target, st) || isImmutableOrAppendOnly(target)) {
    setLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

namespace {

// Keeps what stands at target under a name of its own beside it (kept;
// empty when nothing stands there): a second name of the same file, or,
// where the file system gives none (or gives none to this user), the file
// itself moved there.
bool keepPrevious(const std::string& target, std::string& kept) {
  kept.clear();
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    setLastErrorForPath(errno, target);
    return false;
  }
  const bool named = withUniqueName(
      target, kept,
      [&target](const std::string& name) {
        if (::link(target.c_str(), name.c_str()) == 0) return true;
        if (errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
        return ::rename(target.c_str(), name.c_str()) == 0;
      },
      kPreviousMark);
  if (!named) kept.clear();
  return named;
}

// Puts a previous file kept beside target back in its place.
bool putBack(const std::string& kept, const std::string& target) {
  struct stat keptStat, targetStat;
  // Kept as a second name, the file never left: only that name goes (a
  // rename between two names of one file changes nothing).
  if (::lstat(kept.c_str(), &keptStat) == 0 && ::lstat(target.c_str(), &targetStat) == 0 &&
      keptStat.st_dev == targetStat.st_dev && keptStat.st_ino == targetStat.st_ino) {
    return ::unlink(kept.c_str()) == 0;
  }
  return ::rename(kept.c_str(), target.c_str()) == 0;
}

void syncFoldersOf(const std::vector<Replacement>& staged) {
  std::vector<std::string> folders;
  for (const Replacement& file : staged) {
    std::string folder = parentOf(file.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  for (const std::string& folder : folders) syncFolder(folder);
}

}  // namespace

bool publishStaged(const std::vector<Replacement>& staged, std::size_t& failedAt,
                   std::vector<std::string>& keptPrevious) {
  keptPrevious.clear();
  for (failedAt = 0; failedAt < staged.size(); ++failedAt) {
    if (!canReplaceStaged(staged[failedAt].target)) return false;
  }
  std::vector<std::string> previous;  // of each target reached, empty where none was
  previous.reserve(staged.size());
  for (failedAt = 0; failedAt < staged.size(); ++failedAt) {
    const Replacement& file = staged[failedAt];
    std::string kept;
    if (!keepPrevious(file.target, kept)) break;
    previous.push_back(std::move(kept));
    if (::rename(file.temporaryPath.c_str(), file.target.c_str()) != 0) {
      setLastErrorForPath(errno, file.target);
      break;
    }
  }
  if (failedAt == staged.size()) {
    // The new names reach the disk before the previous files leave it.
    syncFoldersOf(staged);
    for (const std::string& kept : previous) {
      if (!kept.empty()) ::unlink(kept.c_str());
    }
    syncFoldersOf(staged);
    return true;
  }
  const std::uint32_t error = getLastError();
  for (std::size_t i = 0; i < previous.size(); ++i) {
    const std::string& target = staged[i].target;
    if (!previous[i].empty()) {
      if (!putBack(previous[i], target)) keptPrevious.push_back(previous[i]);
    } else if (i < failedAt) {
      ::unlink(target.c_str());  // a new file where there was none
    }
  }
  syncFoldersOf(staged);
  setLastError(error);
  return false;
}

namespace {

std::atomic<std::uint64_t> g_heldTargetLimit{0};

// Writes bytes at an offset; over a held target the test bound applies.
bool writeAt(FileHandle to, const char* bytes, std::size_t size, std::uint64_t at, bool held) {
  const std::uint64_t limit = held ? g_heldTargetLimit.load() : 0;
  for (std::size_t done = 0; done < size;) {
    std::size_t want = size - done;
    if (limit != 0) {
      if (at + done >= limit) {
        setLastError(ERROR_DISK_FULL);
        return false;
      }
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit - at - done));
    }
    const ssize_t n = ::pwrite(to, bytes + done, want, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) {
      setLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes to hold exactly what from holds, durably.
bool copyWhole(FileHandle from, FileHandle to, bool held) {
  std::vector<char> buffer(std::size_t{1} << 16);
  std::uint64_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) break;
    if (!writeAt(to, buffer.data(), static_cast<std::size_t>(n), at, held)) return false;
    at += static_cast<std::uint64_t>(n);
  }
  if (::ftruncate(to, static_cast<off_t>(at)) != 0) {
    setLastErrorFromErrno(errno);
    return false;
  }
  return flushFile(to);
}

// Gives a whole file made by openTemporaryFile the name, which no file may
// have yet (ERROR_ALREADY_EXISTS), so that the name never shows a part.
bool nameWithoutReplacing(FileHandle file, const std::string& temporaryPath, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  const int linked = temporaryPath.empty()
                         ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW)
                         : ::link(temporaryPath.c_str(), name.c_str());
  const int error = errno;
  if (!temporaryPath.empty()) ::unlink(temporaryPath.c_str());
  if (linked != 0) {
    setLastErrorForPath(error, name);
    return false;
  }
  syncFolder(parentOf(name));
  return true;
}

// The previous file, whole and durable under copyPath; copy stays open.
bool keepCopy(FileHandle held, const std::string& copyPath, FileHandle& copy) {
  std::string temporaryPath;
  copy = openTemporaryFile(copyPath, temporaryPath);
  if (copy == kInvalidFile) return false;
  if (copyWhole(held, copy, false) && nameWithoutReplacing(copy, temporaryPath, copyPath)) return true;
  const std::uint32_t error = getLastError();
  if (!temporaryPath.empty()) ::unlink(temporaryPath.c_str());
  ::close(copy);
  copy = kInvalidFile;
  setLastError(error);
  return false;
}

}  // namespace

Overwrite overwriteHeldTarget(FileHandle file, const Replacement& replacement, const std::string& copyPath) {
  FileHandle copy = kInvalidFile;
  if (!keepCopy(replacement.heldTarget, copyPath, copy)) {
    return getLastError() == ERROR_ALREADY_EXISTS ? Overwrite::CopyNameTaken : Overwrite::Untouched;
  }
  const bool written = copyWhole(file, replacement.heldTarget, true);
  const std::uint32_t error = getLastError();
  // A write that failed midway: the previous file goes back.
  const bool whole = written || copyWhole(copy, replacement.heldTarget, true);
  ::close(copy);
  if (whole) {
    ::unlink(copyPath.c_str());
    syncFolder(parentOf(copyPath));
  }
  if (written) return Overwrite::Written;
  setLastError(error);
  return whole ? Overwrite::Restored : Overwrite::CopyKept;
}

void setHeldTargetSizeLimitForTesting(std::uint64_t bytes) { g_heldTargetLimit.store(bytes); }

bool moveToNewName(const std::string& from, const std::string& to) {
  int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  // File systems that cannot rename without replacing: a link is made
  // only where no name stands.
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
    moved = ::link(from.c_str(), to.c_str());
    if (moved == 0) ::unlink(from.c_str());
  }
  if (moved != 0) {
    setLastErrorForPath(errno, to);
    return false;
  }
  syncFolder(parentOf(to));
  syncFolder(parentOf(from));
  return true;
}

bool freeSpace(const std::string& folder, std::uint64_t& bytes) {
  std::string at = folder.empty() ? std::string(".") : folder;
  struct statvfs st;
  while (::statvfs(at.c_str(), &st) != 0) {
    if (errno != ENOENT || at == "/" || at == ".") {
      setLastErrorForPath(errno, at);
      return false;
    }
    at = parentOf(at);
  }
  bytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

bool deleteFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    setLastErrorForPath(errno, path);
    return false;
  }
  return true;
}

PathType getPathType(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    setLastErrorFromErrno(errno);
    return PathType::None;
  }
  if (S_ISREG(st.st_mode)) return PathType::File;
  return S_ISDIR(st.st_mode) ? PathType::Directory : PathType::Other;
}

bool isDirectory(const std::string& path) { return getPathType(path) == PathType::Directory; }

std::uint32_t createDirectories(const std::string& path) {
  if (path.empty()) {
    setLastError(ERROR_PATH_NOT_FOUND);
    return ERROR_PATH_NOT_FOUND;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    const std::uint32_t code = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    setLastError(code);
    return code;
  }
  // Create each missing level from the top down.
  for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    const std::string level = path.substr(0, pos);
    if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
      return setLastErrorFromErrno(errno);
    }
    if (pos == std::string::npos) break;
  }
  if (!isDirectory(path)) {
    setLastError(ERROR_FILE_EXISTS);
    return ERROR_FILE_EXISTS;
  }
  setLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    setLastErrorForPath(errno, path);
    return false;
  }
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(dirFd, e->d_name, &st, 0) != 0) continue;  // dangling link, or gone since
    DirectoryEntry entry;
    entry.name = name;
    entry.directory = S_ISDIR(st.st_mode);
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.lastWriteTime = fileTime(st.st_mtim);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

namespace {

// The file mapped where the address lies, as the kernel names it (links
// resolved): the line of the process's maps whose range holds it, and the
// name whole from map_files (maps escapes a line break in a name), else
// as that line gives it.
bool mappedFile(std::uintptr_t address, std::string& path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long start = 0, end = 0;
    int nameAt = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &nameAt) != 2) continue;
    if (address < start || address >= end) continue;
    if (nameAt <= 0 || static_cast<std::size_t>(nameAt) >= line.size() || line[static_cast<std::size_t>(nameAt)] != '/')
      break;
    char range[48];
    std::snprintf(range, sizeof(range), "%lx-%lx", start, end);
    if (!readLink(std::string("/proc/self/map_files/") + range, path)) path = line.substr(static_cast<std::size_t>(nameAt));
    return true;
  }
  setLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

}  // namespace

bool executablePath(std::string& path) {
  // The image that holds this code, which is the program's own however it
  // was started: /proc/self/exe names the dynamic loader when that started
  // the program.
  return mappedFile(reinterpret_cast<std::uintptr_t>(&executablePath), path);
}

bool userDataFolder(std::string& path) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    path = xdg;
    return true;
  }
  std::string homeFolder;
  if (!userHomeFolder(homeFolder)) return false;
  path = homeFolder + "/.local/share";
  return true;
}

bool userHomeFolder(std::string& path) {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    path = home;
    return true;
  }
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof(buffer), &result) != 0 || result == nullptr ||
      result->pw_dir == nullptr || result->pw_dir[0] != '/') {
    setLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  path = result->pw_dir;
  return true;
}

LocalTime localTime() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(now.tv_nsec / 1000000)};
}

long localUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace Platform
