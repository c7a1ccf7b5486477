#pragma once
// File-system calls in the shape the system's file layer expects. Paths are
// UTF-8 byte strings with '/' separators. Every failing call stores the Win32
// number of its error as the thread's last error (see error.h) and reports
// failure; nothing here throws or logs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

enum class FileCreation {
  OpenExisting,  // fails when the file does not exist
  CreateAlways,  // creates or truncates
  OpenAlways,    // creates when missing, keeps contents
};

// Opens for reading (write false) or writing. A missing file gives
// ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND, a directory
// ERROR_ACCESS_DENIED.
FileHandle openFile(const std::string& path, bool write, FileCreation creation);
// How a whole-document save reaches its path (openReplacement).
struct Replacement {
  std::string target;         // the file written, links followed
  std::string temporaryPath;  // a named temporary file beside target, else empty
  bool inPlace = false;       // the writes go into target itself (a device, a FIFO)
  // A regular file that no rename may replace, open for reading and
  // writing and untouched: the document is staged in another file and
  // written over it by overwriteHeldTarget.
  FileHandle heldTarget = kInvalidFile;
  // Its document is staged in the staging folder (else in memory).
  bool stagedInFolder = false;
};
// Opens a file for a whole document that is to take path's place, so that
// a save that fails or is killed midway leaves the file there as it was: a
// new file in target's folder, without a name where the file system
// allows it (so it vanishes with the process however that ends), else
// under a unique name beside target. Named temporaries of target that a
// process no longer running left behind (a save killed midway) are removed
// first. A symbolic link at path is followed, also one that names nothing
// yet: target becomes the file it names, which is the one written, and the
// link stays (a loop of links fails, ERROR_CANT_RESOLVE_FILENAME). The new
// file takes the permission bits, the group and, where the process may
// give it, the owner of the file it replaces.
// What a rename cannot replace is handled apart. Anything but a regular
// file (a device, a FIFO; one without a reader fails at once,
// ERROR_PIPE_NOT_CONNECTED, rather than wait for one) is written directly
// (inPlace). A regular file that the process may write but not replace (a
// folder it cannot write, another user's file in a sticky folder) is held
// untouched (heldTarget) while the document goes into a file without a
// name in stagingFolder(), asked only then (in memory when that folder
// takes none). A folder at target, or a file the process may not write,
// fails at once (ERROR_ACCESS_DENIED).
FileHandle openReplacement(const std::string& path, Replacement& replacement,
                           const std::function<std::string()>& stagingFolder);
// Makes a new empty file beside the file that path names (links followed,
// as openReplacement does) under a name of its own (temporaryPath), with
// the owner and mode of the file it is to replace, for a file written now
// (openReplacement of temporaryPath) that takes path's place later
// (publishStaged). A process killed meanwhile leaves it, under the name a
// named temporary of openReplacement has. A target that could not be
// replaced (canReplaceStaged) fails at once, with nothing made.
bool createStagedFile(const std::string& path, Replacement& replacement);
// Whether a staged file may take target's place now: nothing stands
// there, or a regular file (or a link) that the process may write and
// rename over. False with the last error ERROR_ACCESS_DENIED for a folder,
// device or FIFO there, a file the process may not write (read-only,
// immutable or append-only, on a read-only file system), another user's
// file in a sticky folder or a folder the process may not change; else
// with why the path cannot be looked at.
bool canReplaceStaged(const std::string& target);
// Puts staged files in their targets' places together, so that a failure
// part-way leaves every target as it was. Every target is checked first
// (canReplaceStaged), before any is touched. Then, in order, each previous
// file is kept under a name of its own beside it
// ("<name>.previous<pid>-<n>": a second name where the file system gives
// one, else moved there) before its staged file takes its place; only once
// the last is in place (and durable) do the previous files go. A failure
// puts back each previous file replaced so far and removes the new files
// that had none; failedAt tells which target failed and the last error
// why. A previous file that could not be put back stays under its own name,
// listed in keptPrevious. A process killed part-way leaves each target
// with its previous file or its new one, whole, and each previous file
// already replaced under its name of its own.
bool publishStaged(const std::vector<Replacement>& staged, std::size_t& failedAt,
                   std::vector<std::string>& keptPrevious);
// Tests: whether openReplacement may make unnamed files (true at start);
// false behaves as file systems that refuse them (FAT media).
void setUnnamedTemporaryFilesForTesting(bool allowed);
// Gives a file made by openReplacement the target's name, replacing a file there in one
// step, and makes the change durable; written in place, the file is
// already there. Never renames over what is no regular file
// by then. The handle stays open; on failure nothing of the new file is
// left under any name but temporaryPath.
bool publishReplacement(FileHandle file, const Replacement& replacement);
// How overwriteHeldTarget ended.
enum class Overwrite {
  Written,        // target holds the document; no copy is left
  CopyNameTaken,  // a file has copyPath's name; nothing was touched
  Untouched,      // failed before target was touched (the copy could not be made)
  Restored,       // writing target failed; it holds the previous file again
  CopyKept,       // writing target failed and so did putting it back: the previous file is at copyPath
};
// Writes the staged document (file) over a held target so that a kill at
// any instant leaves the previous or the new file whole at target or at
// copyPath: first the previous file is copied whole and durably to
// copyPath (a new name; an existing file is never replaced), then the
// document is written over target and made durable, and only then the
// copy is removed. A failure puts the copy back. The last error tells the
// first failure for every outcome but Written.
Overwrite overwriteHeldTarget(FileHandle file, const Replacement& replacement, const std::string& copyPath);
// Tests: writes over a held target fail as on a full disk once it would
// grow past this many bytes (0, the start: no such bound).
void setHeldTargetSizeLimitForTesting(std::uint64_t bytes);
void closeFile(FileHandle file);
// A file that lives in memory only, without a name, open for reading and
// writing; it goes with its last handle.
FileHandle createMemoryFile();

// Transfer as much as the file allows; done tells how much. False only on an
// error (a short transfer at the end of the file is not one).
bool readFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t& done);
bool writeFile(FileHandle file, const void* buffer, std::uint32_t size, std::uint32_t& done);
bool seekFile(FileHandle file, std::int64_t position);
bool fileSize(FileHandle file, std::uint64_t& size);
// Writes the file's data through to the disk; a device or a pipe, which
// has nothing to write through, passes.
bool flushFile(FileHandle file);

bool deleteFile(const std::string& path);
// Gives a file a new name, in its folder or another on the same file
// system, where nothing stands yet (ERROR_ALREADY_EXISTS otherwise); the
// change is made durable.
bool moveToNewName(const std::string& from, const std::string& to);
// The bytes that may still be written on the file system of a folder (of
// its nearest existing parent when it is missing yet).
bool freeSpace(const std::string& folder, std::uint64_t& bytes);

// Creates the folder and every missing parent. Returns ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS when the folder was there, or the error (also stored
// as last error; ERROR_FILE_EXISTS when a file holds the name).
std::uint32_t createDirectories(const std::string& path);
// What a path names, links followed; None sets the last error to why
// (missing, or a folder on the way that may not be searched).
enum class PathType { None, File, Directory, Other };
PathType getPathType(const std::string& path);
bool isDirectory(const std::string& path);

struct DirectoryEntry {
  std::string name;
  bool directory = false;
  std::uint64_t size = 0;
  std::uint64_t lastWriteTime = 0;  // 100 ns units since 1601-01-01 UTC
};
// The entries of a folder except "." and "..", in the file system's order.
// False when the folder cannot be read.
bool listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);

// The running executable's full path, links resolved: the file of the
// program's own image, also when the dynamic loader, a debugger or a
// memory checker started it.
bool executablePath(std::string& path);
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
bool userDataFolder(std::string& path);
// The user's home folder: $HOME when it is an absolute path, else the
// account's.
bool userHomeFolder(std::string& path);

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalTime localTime();
// Local time's offset from UTC now, in seconds (east positive).
long localUtcOffset();

}  // namespace Platform
