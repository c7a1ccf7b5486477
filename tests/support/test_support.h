#pragma once
// Shared fixtures for the tests: temporary folders and log capture.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/log.h"
#include "system/memory_budget.h"

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Whole-file bytes, written and read without the system's own file layer.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// A field of a process's smaps text ("Rss", "AnonHugePages" ...) summed
// over the main heap's mappings, in KiB.
long heapSmapsKib(const std::string& smaps, const std::string& field);
// A PNG whose header claims the size and whose one data chunk is empty:
// enough for a reader to tell the size, nothing to decode.
std::string pngClaiming(std::uint32_t width, std::uint32_t height);

// Polls pred every millisecond until it holds or the bound passes; true
// when it held. The default bound only stops a hang: what must happen may
// take long on a loaded machine. A bounded wait for what must not happen is
// EXPECT_FALSE(eventually(pred, short bound)): it fails as soon as it does.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds bound = std::chrono::seconds(60));

// The kernel's id of the calling thread, and whether a thread of this
// process is asleep in a blocking call (a wait, a lock, a poll): what a
// test waits for before it wakes that thread.
pid_t threadId();
bool isBlocked(pid_t thread);

// The what() text of the exception f throws, or "(no exception)".
std::string exceptionText(const std::function<void()>& f);

// While it lives, writing a file beyond the given size fails with a real
// error (the process's file-size limit).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

// Runs work in a child process that the kernel kills (SIGXFSZ) as soon as
// it writes a file beyond the given size, as a save that dies midway. Waits
// at most 30 seconds; returns the signal that ended the child, or 0 when
// it ended by itself (or had to be stopped after the wait).
int runKilledAtFileSize(rlim_t bytes, const std::function<void()>& work);

// A small file system of its own (a tmpfs), mounted at a fresh folder while
// it lives; fill() takes the space left, so that the next write fails as
// on a full disk. mounted() is false where none can be mounted (it needs
// root).
class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
  // Fills the space left with a file of this name.
  void fill(const std::string& name = "filler");

 private:
  TempDir folder_;
  bool mounted_ = false;
};

// Sets a file's attribute flags (FS_IMMUTABLE_FL, FS_APPEND_FL; 0 clears
// them): false where they cannot be set (without root, on some file
// systems).
bool setFileFlags(const std::filesystem::path& path, int flags);

// The user and group whom permissions stop: "nobody" when the tests run as
// root, else the user running them.
uid_t unprivilegedUser();
gid_t unprivilegedGroup();
// Runs work in a child process as that user and returns what work
// returned (an exception's text after "(exception) "), or a text saying
// why it did not; waits at most 30 seconds.
std::string runUnprivileged(const std::function<std::string()>& work);
// The same with a file system of so many bytes (whole pages) mounted at the
// folder for the child alone, empty and that user's: a disk that fills.
// Only a process that may mount (root) makes one; others get kNoSmallDisk.
constexpr const char* kNoSmallDisk = "(no small disk)";
std::string runUnprivilegedOnSmallDisk(const std::filesystem::path& folder, std::uint64_t bytes,
                                       const std::function<std::string()>& work);

// Runs work in a child process as that user and kills it (SIGKILL) once
// the delay has passed, or as soon as the descriptor signalled (when not
// -1) becomes readable, unless it ended before; true when the kill ended
// it. Waits at most 30 seconds more.
bool runUnprivilegedKilledAfter(std::chrono::microseconds delay, const std::function<void()>& work,
                                int signalled = -1);

// Points the folder variables at a fresh install folder (a TempDir) that has
// a "data" folder, so "%AppData%" and the folders under it are temporary
// too; restores the real executable's folder for the next build of the
// table on destruction.
class FolderVariables {
 public:
  FolderVariables();
  ~FolderVariables();
  FolderVariables(const FolderVariables&) = delete;
  FolderVariables& operator=(const FolderVariables&) = delete;
  const std::filesystem::path& install() const { return install_.path(); }
  std::filesystem::path appData() const { return install_.path() / "data"; }

 private:
  TempDir install_;
};

// The memory budget lowered while it lives; the default after.
struct MemoryLimit {
  explicit MemoryLimit(std::uint64_t bytes) { System::MemoryBudget::setLimit(bytes); }
  ~MemoryLimit() { System::MemoryBudget::setLimit(0); }
  MemoryLimit(const MemoryLimit&) = delete;
  MemoryLimit& operator=(const MemoryLimit&) = delete;
};

// Sets an environment variable while it lives and puts back what was there
// before (also its absence), so a test's driver or path choice never
// reaches the tests after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Captures every log call made while it lives.
class LogCapture {
 public:
  struct Entry {
    std::string type;
    std::string tag;
    std::string message;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<Entry> entries() const;
  // Entries of one type ("ERROR", ...).
  std::vector<Entry> ofType(const std::string& type) const;
  void clear();

 private:
  static void onLog(const System::Log::Type& type, const char* tag, const char* message);
  System::Log::Handler previous_;
};

// A program's exit status (-1 when a signal ended it, 124 when it ran out
// of time) and what it wrote to its standard output.
struct ProgramRun {
  int status = -1;
  std::string output;
};
// Runs the program (found on the PATH unless a path is given) with its
// arguments for at most the seconds; throws when it cannot start.
ProgramRun runProgram(const std::vector<std::string>& arguments, int seconds);

// Runs the ffmpeg tool with the arguments (quiet, overwriting its output),
// to write files as other tools write them; throws when it fails or runs
// for more than a minute.
void runFfmpeg(const std::vector<std::string>& arguments);
// Runs the ffprobe tool the same way and returns what it printed.
std::string runFfprobe(const std::vector<std::string>& arguments);

}  // namespace TestSupport
