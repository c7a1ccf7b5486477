#pragma once
// The lists of recent projects and of backups, newest first, and the timer
// that writes an automatic backup of the project every few minutes.
#include <cstdint>
#include <string>
#include <vector>

#include "system/timer.h"

namespace Edit {

class EditService;

// Base names of the kinds of backup files: automatic, after a crash, and a
// resume file set aside (one that could not be opened, or whose successor
// could not be written) so that it is neither taken for the last session
// nor written over.
constexpr const wchar_t* kAutoBackupName = L"AutoBackup";
constexpr const wchar_t* kExceptionBackupName = L"ExceptionBackup";
constexpr const wchar_t* kResumeBackupName = L"ResumeBackup";

class FileHistory {
 public:
  static constexpr std::int32_t kMaxEntries = 50;

  virtual ~FileHistory() = default;
  // Fills the list from storage.
  virtual void load();
  // Stores the list.
  virtual void save();
  // An entry has been dropped by trimming.
  virtual void onRemove(const std::wstring& path);

  // Enters a path as the newest entry, once; an empty path or one without
  // a file name is ignored.
  void add(const std::wstring& path);
  // Drops entries from the end while the list is longer than its maximum.
  void trim();
  // Clamps to 0..50, then trims.
  void setMaximum(std::int32_t value);
  // Pointers to the paths in list order, valid until the list changes.
  std::vector<const std::wstring*> getPathList() const;
  // Empty for an index outside the list.
  std::wstring getPath(std::int32_t index) const;

  std::int32_t maximum = kMaxEntries;
  std::vector<std::wstring> paths;
};

// "%AppData%/history.ini": section "project", keys "1" (newest) to "50".
class ProjectHistory : public FileHistory {
 public:
  void load() override;
  void save() override;
};

// The project files in "%Backup%"; dropping an automatic backup deletes
// its file. A crash backup and a resume file set aside are the one copy of
// work that was lost, the copy of a previous file that a save over it kept
// ("SaveBackup_") may be the only one of that file, and a backup that was
// opened and saved is the user's project now, so rotation only takes those
// off the list.
class BackupHistory : public FileHistory {
 public:
  explicit BackupHistory(EditService& edit) : edit_(edit) {}

  void load() override;
  void onRemove(const std::wstring& path) override;

  // Whether the folder is the backup folder.
  static bool isBackupFolder(const std::wstring& folder);
  // Whether a project file read from the path, whose "file" key gave
  // stored (both expanded), is a backup: it lies in the backup folder and
  // does not name itself, as a project the user chose to save there does.
  static bool isBackupCopy(const std::wstring& path, const std::wstring& stored);

  // Starts (or restarts) the timer when "AutoBackup" is set and
  // "AutoBackupInterval" and "AutoBackupFileMax" are above 0, else stops it.
  void startAutoBackupTimer();
  void stopAutoBackupTimer();
  bool isTimerRunning() const { return timer_.isRunning(); }
  std::uintptr_t getTimerId() const { return timer_.getId(); }
  // The timer's callback: a quiet save of the project as a new backup,
  // entered in the list (and older ones rotated out) once it is written.
  void autoBackupProject();

 private:
  EditService& edit_;
  System::Timer timer_;
};

}  // namespace Edit
