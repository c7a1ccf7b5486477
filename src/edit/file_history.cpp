#include "edit/file_history.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

#include "edit/edit_service.h"
#include "edit/file_form.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/text.h"

namespace Edit {

namespace {

std::wstring historyPath() {
  std::wstring path = L"%AppData%/history.ini";
  System::FileName::expandVariable(path);
  return path;
}

// A file that stores its own path was saved as a project (a backup that
// was opened and saved, or a project saved into the backup folder): it is
// the user's file, not a copy that rotation may drop.
bool isSavedProject(const std::wstring& path) {
  try {
    System::IniFile document;
    document.loadFile(path);
    std::wstring stored = document.getSection("project").findValue("file").toPath();
    System::FileName::expandVariable(stored);
    return stored == path;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// The list.

void FileHistory::load() {}
void FileHistory::save() {}
void FileHistory::onRemove(const std::wstring&) {}

void FileHistory::add(const std::wstring& path) {
  if (!FileForm::hasFileName(path)) return;
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
  paths.insert(paths.begin(), path);
  trim();
}

void FileHistory::trim() {
  while (paths.size() > static_cast<std::size_t>(std::max(maximum, 0))) {
    onRemove(paths.back());
    paths.pop_back();
  }
}

void FileHistory::setMaximum(std::int32_t value) {
  maximum = std::clamp(value, 0, kMaxEntries);
  trim();
}

std::vector<const std::wstring*> FileHistory::getPathList() const {
  std::vector<const std::wstring*> list;
  list.reserve(paths.size());
  for (const auto& path : paths) list.push_back(&path);
  return list;
}

std::wstring FileHistory::getPath(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= paths.size()) return {};
  return paths[static_cast<std::size_t>(index)];
}

// Recent projects.

void ProjectHistory::load() {
  paths.clear();
  try {
    System::IniFile document;
    document.loadFile(historyPath());
    if (!document.hasSection("project")) return;
    const System::IniFile::SectionRef section = document.getSection("project");
    for (int i = 1; i <= kMaxEntries; ++i) {
      const System::IniFile::VALUE* value = section.find(std::to_string(i));
      // An empty entry is no path.
      if (value != nullptr && !value->text.empty()) paths.push_back(value->toPath());
    }
  } catch (const std::exception&) {
    // What was read stays.
  }
}

void ProjectHistory::save() {
  try {
    const std::wstring path = historyPath();
    System::Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path.c_str());
    System::File file;
    file.openReplace(path);
    FileForm::writeSection(file, "project");
    for (std::size_t i = 0; i < paths.size(); ++i) {
      System::IniFile::Save::writeKeyValue(file, std::to_string(i + 1), System::toStoredPath(paths[i]));
    }
    file.commit();
  } catch (const std::exception&) {
    // The previous file stays.
  }
}

// Backups.

void BackupHistory::load() {
  paths.clear();
  try {
    std::wstring folder = L"%Backup%";
    System::FileName::expandVariable(folder);
    for (const System::FileEntry& entry : System::File::findFiles(L"%Backup%/*.tvp2", folder)) {
      paths.insert(paths.begin(), entry.path);
    }
  } catch (const std::exception&) {
    // No folder, no backups.
  }
}

bool BackupHistory::isBackupFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  std::wstring backups = L"%Backup%";
  System::FileName::expandVariable(backups);
  // Also when one of them is written through a link or with "..".
  std::error_code error;
  return std::filesystem::equivalent(System::nativePath(folder), System::nativePath(backups), error);
}

bool BackupHistory::isBackupCopy(const std::wstring& path, const std::wstring& stored) {
  return stored != path && isBackupFolder(System::FileName::getDirectory(path));
}

void BackupHistory::onRemove(const std::wstring& path) {
  const std::wstring name = System::FileName::getBaseName(path);
  for (const wchar_t* kept : {kExceptionBackupName, kResumeBackupName, System::File::kSaveBackupName}) {
    if (name.rfind(std::wstring(kept) + L"_", 0) == 0) return;
  }
  if (isSavedProject(path)) return;
  System::File::deleteFile remove(&path);
}

void BackupHistory::startAutoBackupTimer() {
  try {
    if (edit_.autoBackup != 0 && edit_.autoBackupInterval > 0 && edit_.autoBackupFileMax > 0) {
      const std::int64_t period = static_cast<std::int64_t>(edit_.autoBackupInterval) * 60000;
      timer_.set(static_cast<std::uint32_t>(std::min<std::int64_t>(period, std::numeric_limits<std::int32_t>::max())),
                 [this] { autoBackupProject(); });
    } else {
      timer_.clear();
    }
  } catch (const std::exception&) {
    // Logged when it was built; the timer stays as it was.
  }
}

void BackupHistory::stopAutoBackupTimer() {
  try {
    timer_.clear();
  } catch (const std::exception&) {
    // Logged when it was built.
  }
}

void BackupHistory::autoBackupProject() {
  const std::wstring path = System::FileName::makeTimestamped(L"%Backup%/", kAutoBackupName, L"tvp2");
  System::Log::infoW("Edit::BackupHistory::autoBackupProject", L"auto backup : %s", path.c_str());
  // Written first: the oldest backup goes only once a newer one exists,
  // and a backup that was not written never enters the list.
  if (edit_.saveProject(path, true)) add(path);
}

}  // namespace Edit
