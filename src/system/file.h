#pragma once
// The file layer: an owned file handle with four fixed open modes and
// exact-size transfers, whole-file text reads, folders and listings.
// Paths are wide strings; '/' and '\' both separate folders.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/file.h"
#include "system/document_measure.h"
#include "system/exception.h"

namespace System {

class FileError;

struct FileEntry {
  std::wstring path;
  std::uint32_t size = 0;              // low 32 bits of the file size
  std::uint64_t lastWriteTime = 0;     // 100 ns units since 1601-01-01 UTC
};

class File {
 public:
  // Open modes: 0 read (others may read, existing file), 1 write (no
  // sharing, always create), 2 write (others may read, always create),
  // 3 write (others may read, create when missing, keep contents).
  static constexpr int kRead = 0;
  static constexpr int kWrite = 1;
  static constexpr int kWriteShared = 2;
  static constexpr int kWriteKeep = 3;

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Closes a held handle, then opens the path (not expanded) in the mode.
  // Throws "failed to open file." with the path as note.
  void open(const std::wstring& path, int mode);
  void close();
  bool isOpen() const { return handle_ != Platform::kInvalidFile; }
  // The open handle, still owned by this File, for a writer that takes one.
  Platform::FileHandle handle() const { return handle_; }

  // Whole-document saves: openReplace opens a new temporary file for
  // writing, unnamed where the file system allows (else beside the path);
  // commit() writes it through to the disk and puts it in the path's place
  // in one step. A file closed or destroyed before commit() drops the
  // temporary file and the writes it holds, so a save that fails part-way
  // leaves the previous file as it was, and an unnamed one vanishes even
  // when the process is killed. A link at the path stays (also one that
  // names no file yet) and its file is replaced, with its owner and mode.
  // A file in a folder the user cannot write (or another user's in a
  // sticky folder) cannot be replaced by a rename: the document goes into
  // a file without a name in "%Backup%" (or memory), and only commit()
  // writes it over the file, after a whole copy of the previous file is
  // kept in "%Backup%" as "SaveBackup_<name>_<time stamp>.<extension>" (the
  // name cut short where the whole would not fit a folder entry), which is
  // removed once the new file is whole and durable. Where no copy can be
  // kept nothing is written, and the FileError names the backup folder. A
  // failure puts the previous file back; when that fails too the copy stays
  // and the FileError names it (keptCopy), as a kill leaves it. A device or a
  // FIFO with a reader is written directly; a folder, a file the user may
  // not write or a FIFO without a reader throws at once, naming the path.
  void openReplace(const std::wstring& path);
  // The same without the exception: false, with the thread's last error
  // set, when the path cannot be written.
  bool tryOpenReplace(const std::wstring& path);
  void commit();
  // The base name of the copy of a previous file that a save over it keeps.
  static constexpr const wchar_t* kSaveBackupName = L"SaveBackup";
  // Opens a file that lives in memory only, for writing and reading back.
  void openMemory();
  // Hands the open handle over to the caller, who closes it; this File is
  // closed afterwards.
  Platform::FileHandle release();
  // Bounds the text written from here on to what a reader that takes files
  // of at most maxSize bytes, lines of at most maxLine bytes (trailing CR
  // and LF not counted) and documents of at most maxMemory by their
  // DocumentMeasure reads back whole: a write that would pass one throws
  // "ini file too large.", "ini file line too long." or the memory budget's
  // refusal before any of it is written, so that a replacing save fails and
  // the previous file stays. Closing the file ends the bound.
  void limitText(std::uint64_t maxSize, std::uint64_t maxLine, std::uint64_t maxMemory);
  // The measure of the text written under the bound so far (0 without
  // one): what reading it back takes of the memory budget.
  std::uint64_t textMeasure() const;
  // Holds the writes from here on and hands them to the file in large
  // blocks, for writers of many short lines: at flush(), commit(),
  // release(), seek(), getSize() and close(). A failed block throws there as
  // write() would. Closing the file ends it.
  void bufferWrites();
  void flush();

  // Exact-size transfers; a short one throws the read-fault (30) or
  // write-fault (29) error.
  void readBlock(void* buffer, std::uint32_t size);
  void write(const void* buffer, std::uint32_t size);
  void seek(std::int64_t position);
  // The open file's size in bytes.
  std::uint64_t getSize();

  // Reads a whole file as text: UTF-8 when the bytes are strictly valid
  // UTF-8, else the ANSI code page; stops at the first NUL. False on any
  // failure, for a pipe or a device, and past kWholeFileLimit bytes.
  static bool read(const std::wstring& path, std::wstring& text);

  // What stands at a path (not expanded): a file, a folder, or anything.
  static bool isFile(const std::wstring& path);
  static bool isDirectory(const std::wstring& path);
  static bool exists(const std::wstring& path);
  // Why a path (not expanded) holds nothing to read as a file, in words for
  // the user (a text of the "Message" table): it is missing, or it is a
  // folder, pipe or device (opening a pipe waits for a writer, a device may
  // never end). Null for a regular file.
  static const wchar_t* whyNoFile(const std::wstring& path);

  // Creates the folder and every missing parent; an existing folder passes.
  static void createDirectory(const std::wstring& path);
  // Gives a file (paths not expanded) a new name where nothing stands yet,
  // on the same file system; false, with the thread's last error set, when
  // it cannot.
  static bool moveToNewName(const std::wstring& from, const std::wstring& to);
  // The per-user data folder under which "%AppData%" lives when there is no
  // "data" folder beside the executable.
  static std::wstring getSystemDirectory();

  // The files matching the pattern (its folder part expanded), sorted by
  // name. Only names whose extension is as long as the pattern's match, and
  // a pattern without an extension or with one beginning with "*" matches
  // nothing. With a folder, entry paths are folder + "/" + name, else the
  // bare name.
  static std::vector<FileEntry> findFiles(const std::wstring& pattern,
                                          const std::optional<std::wstring>& folder = std::nullopt);
  // The sub-folders matching the pattern, except names beginning with ".";
  // entry paths are the bare names, sorted.
  static std::vector<FileEntry> findDirectories(const std::wstring& pattern);

  // Deletes the file whose path it points to when it goes out of scope;
  // point it at nothing to keep the file. A failed deletion is ignored.
  class deleteFile {
   public:
    explicit deleteFile(const std::wstring* path = nullptr) : path(path) {}
    ~deleteFile();
    deleteFile(const deleteFile&) = delete;
    deleteFile& operator=(const deleteFile&) = delete;
    const std::wstring* path;
  };

 private:
  void discardTemporary();
  void commitOverHeldTarget();
  // A save over a held target that the backup folder failed (the last
  // error says why): what could not be kept there, and that nothing was
  // written.
  static FileError backupFolderFault(const char* place, const wchar_t* what, const std::wstring& target);

  // What limitText bounds, and the measure of what is written.
  struct TextLimit {
    std::uint64_t maxSize = 0;
    std::uint64_t maxLine = 0;
    std::uint64_t maxMemory = 0;
    std::uint64_t size = 0;
    DocumentMeasure measure;
  };
  void checkTextLimit(const void* buffer, std::uint32_t size);

  void writeThrough(const void* buffer, std::uint32_t size);

  Platform::FileHandle handle_ = Platform::kInvalidFile;
  Platform::Replacement replacement_;  // set between openReplace and commit
  std::optional<TextLimit> textLimit_;
  bool buffered_ = false;
  std::string pending_;  // buffered writes not yet in the file
};

// Files of one piece of work (a numbered series of pictures) that take
// their paths' places together, so that the work failing part-way leaves
// neither a part of itself nor less of what was there. Each file is written
// under a new name beside its path (stage) while the work runs; publish
// puts them all in their paths' places, or none; what was not published is
// removed when the set goes.
class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // The name (not expanded) under which to write the file for the path,
  // where an empty file now stands. Throws a FileError naming the path
  // (file()) when its folder takes no new file or what stands there could
  // not be replaced (a folder, a file the user may not write or change).
  std::wstring stage(const std::wstring& path);
  // Gives up the file staged last: it is removed, and its path is left as
  // it is. Nothing when none is staged.
  void dropLast();
  // Puts the staged files in their paths' places. Every path is checked
  // before the first file is replaced, and a move that still fails puts
  // back the files replaced so far (see Platform::publishStaged): a
  // FileError names the path that failed (file()) and why, and any
  // previous file that could not be put back (keptCopy(), and the reason).
  void publish();

 private:
  std::vector<Platform::Replacement> staged_;
  std::vector<std::wstring> paths_;
  bool published_ = false;
};

// A failure of the file layer with its reason in words apart from the
// composed text (the system's message for the error): what a box that
// names the file shows below it. keptCopy names the file that holds the
// previous contents of a save's target when they could not be put back;
// file, when set, the path the failure is about, for a caller that wrote
// several.
class FileError : public Exception {
 public:
  FileError(const Exception& composed, std::wstring reason, std::wstring keptCopy = {})
      : Exception(composed), reason_(std::move(reason)), keptCopy_(std::move(keptCopy)) {}
  const std::wstring& reason() const { return reason_; }
  const std::wstring& keptCopy() const { return keptCopy_; }
  const std::wstring& file() const { return file_; }
  void setFile(std::wstring file) { file_ = std::move(file); }

 private:
  std::wstring reason_;
  std::wstring keptCopy_;
  std::wstring file_;
};
// The reason a failure gives in words: a FileError's reason, else the
// first line of its text.
std::wstring failureReason(const std::exception& e);
// The system's words for the thread's last error.
std::wstring lastErrorReason();
// Why no new file could be put at the path (not expanded), in words: the
// thread's last error (which stays), but a folder, pipe or device in the
// file's place is named as such rather than as a denied access.
std::wstring replaceFailureReason(const std::wstring& path);

// Writes bytes of any length through File::write.
void writeAll(File& file, std::string_view bytes);
// The most a whole-file read takes unless its reader states another bound.
constexpr std::uint64_t kWholeFileLimit = std::uint64_t{256} << 20;
// Reads a whole file's bytes; false, without a message, when it cannot be
// opened or read, is no regular file (a device or pipe may never end) or
// holds more than limit bytes. The thread's last error then says which:
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when nothing is there,
// ERROR_FILE_TOO_LARGE past the limit, ERROR_ACCESS_DENIED for a folder,
// device or pipe, else why opening or reading failed.
bool readFileBytes(const std::wstring& path, std::string& bytes, std::uint64_t limit = kWholeFileLimit);
// Reads a regular file from start to end in pieces of at most a mebibyte,
// handing each to take, so that a file of any size is read in little
// memory; false when it cannot be opened or read, or is no regular file.
bool readFilePieces(const std::wstring& path, const std::function<void(std::string_view)>& take);

// The native form of a path: UTF-8 with '/' separators; bytes of a name
// that was not UTF-8, kept by fromNativePath, come back as they were.
std::string nativePath(const std::wstring& path);
// A native path's bytes in the wide form that keeps every byte.
std::wstring fromNativePath(std::string_view bytes);
// A path as a value of the system's own files (projects, alias files,
// histories, ini files): the UTF-8 of its characters, '\' kept, with the
// bytes of a name that was not UTF-8 written as those bytes, so that the
// value names the file that exists. Every path that is UTF-8 is written as
// it always was; fromStoredPath reads valid UTF-8 as its characters and
// any other byte as the byte it is.
std::string toStoredPath(std::wstring_view path);
std::wstring fromStoredPath(std::string_view text);
// A path or name of that form as shown to the user (a name that is not
// UTF-8 in its legacy CP932 reading when it has one, else with U+FFFD for
// the bytes that do not read).
std::wstring displayPath(std::wstring_view path);

}  // namespace System
