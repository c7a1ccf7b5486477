#include "system/file.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <string>
#include <utility>

#include "platform/os/codepage.h"
#include "system/exception.h"
#include "system/file_name.h"
#include "system/memory_budget.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace System {

namespace {

struct OpenMode {
  bool write;
  Platform::FileCreation creation;
};

// Sharing has no counterpart on this platform; modes 1 and 2 differ only there.
constexpr OpenMode kModes[] = {
    {false, Platform::FileCreation::OpenExisting},
    {true, Platform::FileCreation::CreateAlways},
    {true, Platform::FileCreation::CreateAlways},
    {true, Platform::FileCreation::OpenAlways},
};

// The composed exception of a failed call, with the reason the last error gives.
FileError lastErrorFailure(const char* function, const char* place) {
  std::wstring reason = lastErrorReason();
  return FileError(makeLastErrorException(function, place), std::move(reason));
}

// A failed open for reading or writing, or (replacing) a failure to put a
// new file at the path.
[[noreturn]] void throwOpenFailure(const std::wstring& path, bool replacing = false) {
  std::wstring reason = replacing ? replaceFailureReason(path) : lastErrorReason();
  makeLastErrorException("CreateFileW", "System::File::open");
  FileError failure(makeFormattedException("System::File::open", "failed to open file.", L"%s", path.c_str()),
                    std::move(reason));
  failure.setFile(path);
  throw failure;
}

// The folder where a save over a file that cannot be replaced stages its
// document and keeps the previous file.
std::wstring backupFolder() {
  std::wstring folder = L"%Backup%";
  FileName::expandVariable(folder);
  return folder;
}

// The backup folder, made when missing; empty when it cannot be made, with
// the thread's last error telling why.
std::wstring spareFolder() {
  const std::wstring folder = backupFolder();
  const std::uint32_t code = Platform::createDirectories(nativePath(folder));
  if (code == Platform::ERROR_SUCCESS || code == Platform::ERROR_ALREADY_EXISTS) return folder;
  Platform::setLastError(code);
  return {};
}

// The most bytes a name in a folder may have on the file systems here.
constexpr std::size_t kMostNameBytes = 255;

// The path of the copy that a save over target keeps in the folder:
// "SaveBackup_<name>[-<attempt>]_<time stamp>.<extension>", the target's
// name (and, were that not enough, its extension) cut short so that the
// copy's name fits the folder whatever the target's name.
std::wstring copyPath(const std::wstring& folder, const std::wstring& target, int attempt) {
  std::wstring name = FileName::getBaseName(target);
  std::wstring extension = FileName::getExtension(target);
  const std::wstring tag = attempt == 0 ? std::wstring() : L"-" + std::to_wstring(attempt);
  for (;;) {
    std::wstring copy =
        FileName::makeTimestamped(folder + L"/", std::wstring(File::kSaveBackupName) + L"_" + name + tag, extension);
    if (extension.empty()) copy.pop_back();  // no dot without an extension
    if (nativePath(FileName::getFileName(copy)).size() <= kMostNameBytes || (name.empty() && extension.empty())) {
      return copy;
    }
    (name.empty() ? extension : name).pop_back();
  }
}

// Windows wildcard match, case-insensitive: "*" any run, "?" one character.
bool matchesWildcard(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || std::towlower(static_cast<wint_t>(pattern[p])) ==
                                          std::towlower(static_cast<wint_t>(name[n])))) {
      ++p, ++n;
    } else if (starP != std::wstring_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Name order as the Windows file systems list it: upper-cased, then exact.
bool nameLess(const std::wstring& a, const std::wstring& b) {
  const auto upperLess = [](wchar_t x, wchar_t y) {
    return std::towupper(static_cast<wint_t>(x)) < std::towupper(static_cast<wint_t>(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), upperLess)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), upperLess)) return false;
  return a < b;
}

struct Listing {
  std::wstring name;
  Platform::DirectoryEntry entry;
};

// The entries of the pattern's folder whose names match its last part.
std::vector<Listing> list(const std::wstring& pattern, bool directories) {
  std::wstring expanded = pattern;
  FileName::expandVariable(expanded);
  const auto cut = std::find_if(expanded.rbegin(), expanded.rend(), FileName::isSeparator).base();
  const std::wstring folder(expanded.begin(), cut);
  const std::wstring namePattern(cut, expanded.end());
  std::vector<Platform::DirectoryEntry> entries;
  std::vector<Listing> out;
  if (!Platform::listDirectory(folder.empty() ? std::string(".") : nativePath(folder), entries)) return out;
  for (auto& e : entries) {
    if (e.directory != directories) continue;
    std::wstring name = fromNativePath(e.name);
    if (matchesWildcard(namePattern, name)) out.push_back({std::move(name), std::move(e)});
  }
  std::sort(out.begin(), out.end(), [](const Listing& a, const Listing& b) { return nameLess(a.name, b.name); });
  return out;
}

FileEntry toEntry(std::wstring path, const Platform::DirectoryEntry& e) {
  return {std::move(path), static_cast<std::uint32_t>(e.size), e.lastWriteTime};
}

// Characters after the last "." of the last path part; npos when none.
std::size_t extensionLength(const std::wstring& name) {
  const auto start = std::find_if(name.rbegin(), name.rend(), FileName::isSeparator).base() - name.begin();
  const auto dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || dot < static_cast<std::size_t>(start)) return std::wstring::npos;
  return name.size() - dot - 1;
}

}  // namespace

std::string nativePath(const std::wstring& path) { return Platform::pathToBytes(FileName::toSlashes(path)); }

std::wstring fromNativePath(std::string_view bytes) { return Platform::pathFromBytes(bytes); }

std::wstring displayPath(std::wstring_view path) { return Platform::pathToDisplay(path); }

std::string toStoredPath(std::wstring_view path) { return Platform::pathToBytes(path); }

std::wstring fromStoredPath(std::string_view text) { return Platform::pathFromBytes(text); }

std::wstring lastErrorReason() { return toWide(getSystemMessage(hresultFromWin32(Platform::getLastError()))); }

std::wstring replaceFailureReason(const std::wstring& path) {
  const std::uint32_t error = Platform::getLastError();
  std::wstring reason = lastErrorReason();
  if (error == Platform::ERROR_ACCESS_DENIED && File::exists(path) && !File::isFile(path))
    reason = Translate::translate(Translate::Table::Message, File::whyNoFile(path));
  Platform::setLastError(error);
  return reason;
}

std::wstring failureReason(const std::exception& e) {
  if (const auto* file = dynamic_cast<const FileError*>(&e)) return file->reason();
  const std::string_view whole(e.what());
  return toWide(whole.substr(0, whole.find('\n')));
}

void writeAll(File& file, std::string_view bytes) {
  constexpr std::size_t kChunk = 1u << 30;
  do {
    const std::size_t size = bytes.size() < kChunk ? bytes.size() : kChunk;
    file.write(bytes.data(), static_cast<std::uint32_t>(size));
    bytes.remove_prefix(size);
  } while (!bytes.empty());
}

bool readFileBytes(const std::wstring& path, std::string& bytes, std::uint64_t limit) {
  const std::string native = nativePath(path);
  switch (Platform::getPathType(native)) {
    case Platform::PathType::File: break;
    case Platform::PathType::None: return false;
    // Opening a pipe would already wait for a writer.
    default: Platform::setLastError(Platform::ERROR_ACCESS_DENIED); return false;
  }
  const Platform::FileHandle file = Platform::openFile(native, false, Platform::FileCreation::OpenExisting);
  if (file == Platform::kInvalidFile) return false;
  std::uint64_t size = 0;
  std::uint32_t done = 0;
  bool ok = Platform::fileSize(file, size);
  if (ok && (size > limit || size > 0xFFFFFFFFull)) {
    Platform::setLastError(Platform::ERROR_FILE_TOO_LARGE);
    ok = false;
  }
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    ok = Platform::readFile(file, bytes.data(), static_cast<std::uint32_t>(size), done);
  }
  // Closing must not hide why the read failed.
  const std::uint32_t error = Platform::getLastError();
  Platform::closeFile(file);
  Platform::setLastError(error);
  bytes.resize(done);
  return ok;
}

bool readFilePieces(const std::wstring& path, const std::function<void(std::string_view)>& take) {
  const std::string native = nativePath(path);
  if (Platform::getPathType(native) != Platform::PathType::File) return false;
  struct Held {
    Platform::FileHandle file;
    ~Held() {
      if (file != Platform::kInvalidFile) Platform::closeFile(file);
    }
  } held{Platform::openFile(native, false, Platform::FileCreation::OpenExisting)};
  if (held.file == Platform::kInvalidFile) return false;
  std::string piece(std::size_t{1} << 20, '\0');
  for (;;) {
    std::uint32_t done = 0;
    if (!Platform::readFile(held.file, piece.data(), static_cast<std::uint32_t>(piece.size()), done)) return false;
    if (done == 0) return true;
    take(std::string_view(piece.data(), done));
  }
}

File::~File() {
  try {
    close();
  } catch (const std::exception&) {
    // Already logged as the exception was built; the file is closed.
  }
}

void File::open(const std::wstring& path, int mode) {
  close();
  if (mode < 0 || mode > 3) {
    Platform::setLastError(Platform::ERROR_INVALID_PARAMETER);
    throwOpenFailure(path);
  }
  handle_ = Platform::openFile(nativePath(path), kModes[mode].write, kModes[mode].creation);
  if (!isOpen()) throwOpenFailure(path);
}

void File::openReplace(const std::wstring& path) {
  if (!tryOpenReplace(path)) throwOpenFailure(path, true);
}

bool File::tryOpenReplace(const std::wstring& path) {
  close();
  handle_ = Platform::openReplacement(nativePath(path), replacement_, [] { return nativePath(spareFolder()); });
  if (!isOpen()) {
    replacement_ = {};
    return false;
  }
  return true;
}

void File::openMemory() {
  close();
  handle_ = Platform::createMemoryFile();
  if (!isOpen()) throw makeLastErrorException("memfd_create", "System::File::openMemory");
}

Platform::FileHandle File::release() {
  flush();
  buffered_ = false;
  textLimit_.reset();
  discardTemporary();
  return std::exchange(handle_, Platform::kInvalidFile);
}

void File::commit() {
  if (replacement_.target.empty() || !isOpen()) {
    Platform::setLastError(Platform::ERROR_INVALID_HANDLE);
    throw lastErrorFailure("MoveFileExW", "System::File::commit");
  }
  flush();
  if (replacement_.heldTarget != Platform::kInvalidFile) return commitOverHeldTarget();
  if (!Platform::flushFile(handle_)) {
    const FileError e = lastErrorFailure("FlushFileBuffers", "System::File::commit");
    close();
    throw e;
  }
  if (!Platform::publishReplacement(handle_, replacement_)) {
    const FileError e = lastErrorFailure("MoveFileExW", "System::File::commit");
    close();
    throw e;
  }
  replacement_ = {};
  close();
}

void File::commitOverHeldTarget() {
  const std::wstring target = fromNativePath(replacement_.target);
  const std::wstring folder = spareFolder();
  std::wstring copy;
  Platform::Overwrite outcome = folder.empty() ? Platform::Overwrite::Untouched : Platform::Overwrite::CopyNameTaken;
  // Two saves within a millisecond take the next free name.
  for (int attempt = 0; attempt < 100 && outcome == Platform::Overwrite::CopyNameTaken; ++attempt) {
    copy = copyPath(folder, target, attempt);
    outcome = Platform::overwriteHeldTarget(handle_, replacement_, nativePath(copy));
  }
  if (outcome == Platform::Overwrite::Written) {
    replacement_ = {};
    close();
    return;
  }
  std::wstring reason = lastErrorReason();
  if (outcome == Platform::Overwrite::Restored) {
    const Exception composed = makeLastErrorException("WriteFile", "System::File::commit");
    close();
    throw FileError(composed, std::move(reason));
  }
  // Without a copy of the previous file nothing is written over it: the
  // fault is the backup folder's, not the file's.
  if (outcome != Platform::Overwrite::CopyKept) {
    const FileError fault = backupFolderFault("System::File::commit", L"previous file", target);
    close();
    throw fault;
  }
  reason += L"\nThe previous file is kept as " + copy;
  const Exception composed = makeFormattedException("System::File::commit", "WriteFile() failed.", L"%s\n%s",
                                                    target.c_str(), reason.c_str());
  close();
  throw FileError(composed, std::move(reason), copy);
}

FileError File::backupFolderFault(const char* place, const wchar_t* what, const std::wstring& target) {
  std::wstring reason = L"The " + std::wstring(what) + L" could not be kept in " + backupFolder() + L" (" +
                        lastErrorReason() + L"), so nothing was written.";
  const Exception composed =
      makeFormattedException(place, "WriteFile() failed.", L"%s\n%s", target.c_str(), reason.c_str());
  return FileError(composed, std::move(reason));
}

void File::close() {
  // The held writes go first; a failure among them still closes the file.
  // Those of a replacement that was not committed are dropped with it.
  std::exception_ptr failure;
  try {
    if (isOpen() && replacement_.target.empty()) flush();
  } catch (...) {
    failure = std::current_exception();
  }
  pending_.clear();
  buffered_ = false;
  textLimit_.reset();
  if (isOpen()) {
    Platform::closeFile(handle_);
    handle_ = Platform::kInvalidFile;
  }
  discardTemporary();
  if (failure) std::rethrow_exception(failure);
}

void File::discardTemporary() {
  // An unnamed temporary file went with its handle.
  if (!replacement_.temporaryPath.empty()) Platform::deleteFile(replacement_.temporaryPath);
  Platform::closeFile(replacement_.heldTarget);
  replacement_ = {};
}

void File::readBlock(void* buffer, std::uint32_t size) {
  std::uint32_t done = 0;
  if (!Platform::readFile(handle_, buffer, size, done)) throw lastErrorFailure("ReadFile", "System::File::readBlock");
  if (done != size) throw makeWin32ErrorException("System::File::readBlock", Platform::ERROR_READ_FAULT);
}

void File::limitText(std::uint64_t maxSize, std::uint64_t maxLine, std::uint64_t maxMemory) {
  textLimit_ = TextLimit{maxSize, maxLine, maxMemory, 0, {}};
}

std::uint64_t File::textMeasure() const { return textLimit_ ? textLimit_->measure.total() : 0; }

void File::checkTextLimit(const void* buffer, std::uint32_t size) {
  TextLimit next = *textLimit_;
  if (next.maxSize - std::min(next.maxSize, next.size) < size) {
    throw makeFormattedException("System::File::write", "ini file too large.", L"more than %llu bytes",
                                 static_cast<unsigned long long>(next.maxSize));
  }
  next.size += size;
  next.measure.addText(std::string_view(static_cast<const char*>(buffer), size));
  if (next.measure.longestLine() > next.maxLine) {
    throw makeFormattedException("System::File::write", "ini file line too long.", L"line %llu: more than %llu bytes",
                                 static_cast<unsigned long long>(next.measure.longestLineNumber()),
                                 static_cast<unsigned long long>(next.maxLine));
  }
  if (next.measure.total() > next.maxMemory) throw MemoryBudget::makeRefusal("System::File::write");
  *textLimit_ = next;
}

void File::bufferWrites() { buffered_ = true; }

void File::flush() {
  if (pending_.empty()) return;
  const std::string held = std::exchange(pending_, {});
  writeThrough(held.data(), static_cast<std::uint32_t>(held.size()));
}

void File::write(const void* buffer, std::uint32_t size) {
  constexpr std::size_t kBlock = 1u << 16;
  if (textLimit_) checkTextLimit(buffer, size);
  if (!buffered_) return writeThrough(buffer, size);
  if (pending_.size() + size > kBlock) flush();
  if (size >= kBlock) return writeThrough(buffer, size);
  if (pending_.capacity() < kBlock) pending_.reserve(kBlock);
  pending_.append(static_cast<const char*>(buffer), size);
}

void File::writeThrough(const void* buffer, std::uint32_t size) {
  std::uint32_t done = 0;
  const bool written = Platform::writeFile(handle_, buffer, size, done);
  if (written && done == size) return;
  if (written) Platform::setLastError(Platform::ERROR_WRITE_FAULT);
  // Staged in the backup folder, the document never reached its file.
  if (replacement_.stagedInFolder) {
    throw backupFolderFault("System::File::write", L"new file", fromNativePath(replacement_.target));
  }
  if (!written) throw lastErrorFailure("WriteFile", "System::File::write");
  std::wstring reason = lastErrorReason();
  throw FileError(makeWin32ErrorException("System::File::write", Platform::ERROR_WRITE_FAULT), std::move(reason));
}

void File::seek(std::int64_t position) {
  flush();
  if (!Platform::seekFile(handle_, position)) throw lastErrorFailure("SetFilePointerEx", "System::File::seek");
}

std::uint64_t File::getSize() {
  flush();
  std::uint64_t size = 0;
  if (!Platform::fileSize(handle_, size)) throw lastErrorFailure("GetFileSize", "System::File::getSize");
  return size;
}

bool File::read(const std::wstring& path, std::wstring& text) {
  try {
    // A pipe would already wait for a writer when opened, a device never end.
    if (Platform::getPathType(nativePath(path)) == Platform::PathType::Other) return false;
    File file;
    file.open(path, kRead);
    const std::uint64_t size = file.getSize();
    if (size > kWholeFileLimit) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.readBlock(bytes.data(), static_cast<std::uint32_t>(size));
    const auto nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    text = isValidUtf8(bytes) ? toWide(bytes) : ansiToWide(bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool File::isFile(const std::wstring& path) {
  return Platform::getPathType(nativePath(path)) == Platform::PathType::File;
}

const wchar_t* File::whyNoFile(const std::wstring& path) {
  switch (Platform::getPathType(nativePath(path))) {
    case Platform::PathType::File: return nullptr;
    case Platform::PathType::None: return L"指定のファイルが存在しません";
    default: return L"通常のファイルではありません";
  }
}

bool File::isDirectory(const std::wstring& path) {
  return Platform::getPathType(nativePath(path)) == Platform::PathType::Directory;
}

bool File::exists(const std::wstring& path) {
  return Platform::getPathType(nativePath(path)) != Platform::PathType::None;
}

bool File::moveToNewName(const std::wstring& from, const std::wstring& to) {
  return Platform::moveToNewName(nativePath(from), nativePath(to));
}

void File::createDirectory(const std::wstring& path) {
  const std::uint32_t code = Platform::createDirectories(nativePath(path));
  if (code != Platform::ERROR_SUCCESS && code != Platform::ERROR_ALREADY_EXISTS)
    throw makeCreateDirectoryException(code);
}

std::wstring File::getSystemDirectory() {
  std::string folder;
  if (!Platform::userDataFolder(folder))
    throw makeHresultException("SHGetKnownFolderPath", "System::File::getSystemDirectory",
                               hresultFromWin32(Platform::getLastError()));
  return fromNativePath(folder);
}

std::vector<FileEntry> File::findFiles(const std::wstring& pattern, const std::optional<std::wstring>& folder) {
  std::vector<FileEntry> out;
  // Only names with an extension as long as the pattern's: "*.tvl2" must not
  // also find "x.tvl22".
  const std::size_t length = extensionLength(pattern);
  if (length == std::wstring::npos || length == 0 || pattern[pattern.size() - length] == L'*') return out;
  std::wstring prefix;
  if (folder) {
    prefix = *folder;
    FileName::expandVariable(prefix);
  }
  for (auto& item : list(pattern, false)) {
    if (extensionLength(item.name) != length) continue;
    std::wstring path = folder ? FileName::joinPath(prefix, item.name) : item.name;
    FileName::expandVariable(path);
    out.push_back(toEntry(std::move(path), item.entry));
  }
  return out;
}

std::vector<FileEntry> File::findDirectories(const std::wstring& pattern) {
  std::vector<FileEntry> out;
  for (auto& item : list(pattern, true))
    if (item.name.front() != L'.') out.push_back(toEntry(std::move(item.name), item.entry));
  return out;
}

StagedFiles::~StagedFiles() {
  if (published_) return;
  for (const Platform::Replacement& staged : staged_) Platform::deleteFile(staged.temporaryPath);
}

std::wstring StagedFiles::stage(const std::wstring& path) {
  Platform::Replacement staged;
  if (!Platform::createStagedFile(nativePath(path), staged)) throwOpenFailure(path, true);
  staged_.push_back(std::move(staged));
  paths_.push_back(path);
  return fromNativePath(staged_.back().temporaryPath);
}

void StagedFiles::dropLast() {
  if (staged_.empty()) return;
  Platform::deleteFile(staged_.back().temporaryPath);
  staged_.pop_back();
  paths_.pop_back();
}

void StagedFiles::publish() {
  std::size_t failedAt = 0;
  std::vector<std::string> kept;
  if (Platform::publishStaged(staged_, failedAt, kept)) {
    published_ = true;
    return;
  }
  const std::wstring& path = paths_[failedAt];
  std::wstring reason = replaceFailureReason(path);
  const Exception composed = makeLastErrorException("MoveFileExW", "System::StagedFiles::publish");
  for (const std::string& copy : kept) reason += L"\nThe previous file is kept as " + fromNativePath(copy);
  FileError failure(composed, std::move(reason), kept.empty() ? std::wstring() : fromNativePath(kept.front()));
  failure.setFile(path);
  throw failure;
}

File::deleteFile::~deleteFile() {
  if (path != nullptr) Platform::deleteFile(nativePath(*path));
}

}  // namespace System
