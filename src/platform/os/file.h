#pragma once
// File-system calls in the shape the system's file layer expects. Paths are
// UTF-8 byte strings with '/' separators. Every failing call stores the Win32
// number of its error as the thread's last error (see error.h) and reports
// failure; nothing here throws or logs.
#include <cstdint>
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
// Creates a new file in the folder of target for writing. Where the file
// system allows it the file has no name yet (temporaryPath empty), so it
// vanishes with the process however that ends; elsewhere it gets a unique
// name beside target, returned in temporaryPath. A symbolic link at target
// is followed: target becomes the file it names, which is the one to be
// replaced. The new file takes the permission bits of the file it replaces.
// A folder at target fails at once (ERROR_ACCESS_DENIED), as it could never
// be replaced. Named temporaries of target that a process no longer running
// left behind (a save killed midway) are removed first.
FileHandle createTemporaryFile(std::string& target, std::string& temporaryPath);
// Tests: whether createTemporaryFile may make unnamed files (true at
// start); false behaves as file systems that refuse them (FAT media).
void setUnnamedTemporaryFilesForTesting(bool allowed);
// Gives a file made by createTemporaryFile the name target, replacing a
// file there in one step, and makes the change durable. The handle stays
// open; on failure nothing of the new file is left under any name but
// temporaryPath.
bool publishTemporaryFile(FileHandle file, const std::string& temporaryPath, const std::string& target);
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
// Writes the file's data through to the disk.
bool flushFile(FileHandle file);

bool deleteFile(const std::string& path);

// Creates the folder and every missing parent. Returns ERROR_SUCCESS,
// ERROR_ALREADY_EXISTS when the folder was there, or the error (also stored
// as last error; ERROR_FILE_EXISTS when a file holds the name).
std::uint32_t createDirectories(const std::string& path);
// What a path names, links followed.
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

// The running executable's full path.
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
