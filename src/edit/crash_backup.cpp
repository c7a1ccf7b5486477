#include "edit/crash_backup.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <utility>

#include "edit/edit_service.h"
#include "edit/file_history.h"
#include "edit/project_dialogs.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/guard.h"
#include "platform/os/signal_safe.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"
#include "undo/undo_service.h"

namespace Edit {
namespace {

constexpr std::size_t kPathSize = 4096;

// What the handler reads. The paths change only while it is disarmed; the
// copy and the offset change through atomics, so it never meets a value
// half written.
char g_folder[kPathSize];
char g_prefix[kPathSize];  // the folder, "/" and "ExceptionBackup_"
char g_resume[kPathSize];
std::atomic<long> g_utcOffset{0};
std::atomic<Platform::FileHandle> g_copy{Platform::kInvalidFile};
// Set by the handler: from then on it may be reading any copy, and none is
// closed any more.
std::atomic<bool> g_writing{false};
// The handler's own words, kept off the stack: it runs once, on whatever
// stack the fault left it (an alternate one of a few pages at best).
char g_stamp[System::FileName::kTimestampSize];
char g_path[kPathSize];

void append(char* out, std::size_t& at, const char* text) {
  while (*text != '\0' && at + 1 < kPathSize) out[at++] = *text++;
  out[at] = '\0';
}

void writeCrashBackup(int) {
  g_writing.store(true);
  const Platform::FileHandle copy = g_copy.load();
  if (copy == Platform::kInvalidFile) return;
  System::FileName::formatTimestamp(Platform::SignalSafe::localTime(g_utcOffset.load()), g_stamp);
  std::size_t at = 0;
  append(g_path, at, g_prefix);
  append(g_path, at, g_stamp);
  append(g_path, at, ".tvp2");
  Platform::SignalSafe::makeFolder(g_folder);
  if (!Platform::SignalSafe::copyToNewFile(copy, g_path)) {
    Platform::SignalSafe::writeError("fatal fault: the crash backup could not be written\n");
    return;
  }
  Platform::SignalSafe::removeFile(g_resume);
  Platform::SignalSafe::writeError("fatal fault: crash backup ");
  Platform::SignalSafe::writeError(g_path);
  Platform::SignalSafe::writeError("\n");
}

void replaceCopy(Platform::FileHandle next) {
  const Platform::FileHandle previous = g_copy.exchange(next);
  if (previous != Platform::kInvalidFile && !g_writing.load()) Platform::closeFile(previous);
}

bool store(char (&to)[kPathSize], const std::string& path) {
  if (path.size() >= kPathSize) return false;
  std::memcpy(to, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

CrashBackup::~CrashBackup() { stop(); }

void CrashBackup::start(const std::wstring& resumePath) {
  stop();
  std::wstring folder = L"%Backup%";
  System::FileName::expandVariable(folder);
  const std::string native = System::nativePath(folder);
  if (!store(g_folder, native) || !store(g_prefix, native + "/" + System::toUtf8(kExceptionBackupName) + "_") ||
      !store(g_resume, System::nativePath(resumePath))) {
    System::Log::error("Edit::CrashBackup::start", "path too long: no crash backup on a fault");
    return;
  }
  running_ = true;
  update();
  try {
    timer_.set(kPeriod, [this] { update(); });
  } catch (const std::exception&) {
    // Logged when it was built; the first copy still serves.
  }
  Platform::setFatalFaultHandler(&writeCrashBackup);
}

void CrashBackup::stop() {
  if (!running_) return;
  running_ = false;
  Platform::setFatalFaultHandler(nullptr);
  try {
    timer_.clear();
  } catch (const std::exception&) {
    // Logged when it was built.
  }
  replaceCopy(Platform::kInvalidFile);
  hasCopy_ = false;
}

bool CrashBackup::isCurrent() const {
  const bool unsaved = edit_.undoService != nullptr && edit_.undoService->modified;
  return hasCopy_ && copiedChanges_ == edit_.getChangeCount() && copiedUnsaved_ == unsaved;
}

void CrashBackup::update() {
  if (!running_ || edit_.isEditing() || isCurrent()) return;
  const bool unsaved = edit_.undoService != nullptr && edit_.undoService->modified;
  const std::uint64_t changes = edit_.getChangeCount();
  // A project that cannot be copied (one too large to read back) is tried
  // again once it changes, not at every tick.
  if (failed_ && failedChanges_ == changes && failedUnsaved_ == unsaved) return;
  std::uint64_t size = 0;
  try {
    System::File file;
    file.openMemory();
    edit_.project.writeProjectFile(file, unsaved);
    size = file.getSize();
    g_utcOffset.store(Platform::localUtcOffset());
    replaceCopy(file.release());
    hasCopy_ = true;
    copiedChanges_ = changes;
    copiedUnsaved_ = unsaved;
    failed_ = false;
  } catch (const std::exception& e) {
    // The last copy stays.
    failed_ = true;
    failedChanges_ = changes;
    failedUnsaved_ = unsaved;
    tell(System::failureReason(e));
    return;
  }
  checkRoom(size);
}

void CrashBackup::checkRoom(std::uint64_t bytes) {
  std::uint64_t room = 0;
  if (!Platform::freeSpace(g_folder, room) || room >= bytes) {
    // A folder that cannot be looked at is tried when it is needed.
    failureTold_ = false;
    return;
  }
  Platform::setLastError(Platform::ERROR_DISK_FULL);
  tell(System::displayPath(System::fromNativePath(g_folder)) + L"\n" + System::lastErrorReason());
}

void CrashBackup::tell(const std::wstring& detail) {
  if (std::exchange(failureTold_, true)) return;
  System::Log::errorW("Edit::CrashBackup::update", L"no crash backup : %s", detail.c_str());
  postError(L"異常終了に備えるバックアップを作成できません", detail);
}

}  // namespace Edit
