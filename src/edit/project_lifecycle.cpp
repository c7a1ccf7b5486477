// The project as a whole: new, open, save, save as, the question before
// unsaved work goes, what opens at start, the resume file at exit and the
// crash backup.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "edit/file_form.h"
#include "edit/neighbours.h"
#include "edit/project_dialogs.h"
#include "platform/os/command_line.h"
#include "platform/os/ui_thread.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/notice.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "system/version.h"
#include "undo/undo_service.h"

namespace Edit {

namespace {

constexpr const wchar_t kProjectFilter[] = L"ProjectFile (*.tvp2)\0*.tvp2\0AllFile (*.*)\0*.*\0\0";

std::wstring expanded(std::wstring path) {
  System::FileName::expandVariable(path);
  return path;
}

std::wstring resumePath() { return expanded(L"%AppData%/resume.tvp2"); }

bool equalsIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

// What a scene can be made with; the dialog keeps to this, a broken one
// must not make an unusable scene.
bool isUsableFormat(const SceneSetting& s) {
  constexpr std::int32_t kMaxSide = 16384;
  return s.width >= 1 && s.width <= kMaxSide && s.height >= 1 && s.height <= kMaxSide && s.rate >= 1 &&
         s.scale >= 1 && s.audioRate >= 1;
}

// Where Save asks for a name for a restored backup: the project it was
// made from while its folder is there, else the folder of the latest
// recent project that is; never the backup folder.
std::wstring restoredSaveStart(const std::wstring& stored, const FileHistory& recent) {
  const auto usable = [](const std::wstring& folder) {
    return !folder.empty() && System::File::isDirectory(folder) && !BackupHistory::isBackupFolder(folder);
  };
  if (FileForm::hasFileName(stored) && usable(System::FileName::getDirectory(stored))) return stored;
  for (const std::wstring& project : recent.paths) {
    const std::wstring folder = System::FileName::getDirectory(project);
    if (usable(folder)) return folder + L"/";
  }
  return {};
}

}  // namespace

bool EditService::confirmDiscardProject() {
  // A drag still held ends as its release would; it, and one released
  // with its last value still waiting for the data, is unsaved work too,
  // so the question does not wait for the frame that holds the data.
  if (!isEditing() && Platform::UiThread::isCurrent()) commandUi().endPress();
  const bool waiting = !queued_.empty() || (undoService != nullptr && undoService->recording);
  if (!waiting && (undoService == nullptr || !undoService->modified)) return true;
  return showConfirm(L"現在の編集データは破棄されますがよろしいですか？");
}

void EditService::resetProject() {
  // A group still recording (a value typed into a box that keeps the
  // focus) ends with its project, never in the next one's history.
  endGesture();
  UpdateSection section = beginUpdate();
  if (undoService != nullptr) undoService->modified = false;
  clipboard.clear();
  project.clear();
  ownFile_ = {};
  Event::EventService::forgetErrorsShownOnce();
  enterScene(section, 0);
}

bool EditService::createProject() {
  if (!confirmDiscardProject()) return false;
  Setting::SettingService* settings = Setting::SettingService::Get();
  SceneSetting format;
  if (settings != nullptr) {
    format = {L"", settings->projectWidth, settings->projectHeight, settings->projectVideoRate,
              settings->projectVideoScale, settings->projectAudioRate};
  } else {
    format = {L"", 1920, 1080, 30, 1, 48000};
  }
  if (!commandUi().editSceneSetting(L"プロジェクトを新規作成", format, false) || !isUsableFormat(format)) return false;

  resetProject();
  System::Log::info("Edit::EditService::createProject", "create project file");
  {
    UpdateSection section = beginUpdate();
    enterScene(section, 0);
    Scene& scene = *currentScene_;
    scene.width = format.width;
    scene.height = format.height;
    scene.rate = format.rate;
    scene.scale = format.scale;
    scene.audioRate = format.audioRate;
    backupHistory.startAutoBackupTimer();
  }
  if (settings != nullptr) {
    settings->projectWidth = format.width;
    settings->projectHeight = format.height;
    settings->projectVideoRate = format.rate;
    settings->projectVideoScale = format.scale;
    settings->projectAudioRate = format.audioRate;
  }
  return true;
}

bool EditService::loadProject(const std::wstring& path, bool ask, bool take) {
  if (readProject(path, ask, take) == ReadResult::Nothing) return false;
  confirmProjectCode(expanded(path));
  return true;
}

EditService::ReadResult EditService::readProject(const std::wstring& path, bool ask, bool take,
                                                 std::wstring* failure) {
  if (!System::File::isFile(path)) {
    showError(L"指定のファイルが存在しません", path);
    return ReadResult::Nothing;
  }
  if (ask && !confirmDiscardProject()) return ReadResult::Nothing;

  resetProject();
  System::Log::infoW("Edit::EditService::loadProject", L"load project file : %s", path.c_str());
  setStatus(L"Loading...");
  UpdateSection section = beginUpdate();
  // Taken before the read: a save there in between makes the next save ask.
  std::optional<System::FileStamp> stamp = System::FileStamp::of(expanded(path));
  bool loaded = true;
  bool complete = true;
  try {
    complete = project.loadProjectFile(path);
  } catch (const std::exception& e) {
    project.clear();
    if (failure != nullptr) {
      *failure = System::failureReason(e);
    } else {
      postError(L"プロジェクトの読み込みに失敗しました", path, e);
    }
    loaded = false;
  }
  // A backup is a copy of work, not a project (its file names the project
  // it was made from): it opens as unsaved work without a path, so Save
  // asks for a name and nothing goes into the backup folder, whose
  // rotation deletes files, unless the user chooses it.
  const bool backup = take && loaded && BackupHistory::isBackupCopy(expanded(path), project.path);
  if (backup) {
    project.suggestedPath = restoredSaveStart(project.path, projectHistory);
    project.path.clear();
  }
  // A file that could not be read is not this project's file: taking its
  // path would let the next save write the empty project over it.
  if (take && loaded && !backup) {
    const std::wstring& stored = project.path;
    if (!stored.empty() && FileForm::hasFileName(stored) && !equalsIgnoringCase(stored, path)) {
      project.updateEffectItemFilePath(path);
    }
    project.path = expanded(path);
  }
  // Nor is a project that lacks what its file holds: saving it there would
  // drop the parts that could not be read, so Save asks for a new name.
  if (!complete) {
    System::Log::warnW("Edit::EditService::loadProject", L"partly read, saved only under a new name : %s",
                       path.c_str());
    project.path.clear();
  }
  if (take && loaded && complete) ownFile_ = {project.path, std::move(stamp)};
  // Continued under its stored path (the resume file), the project keeps
  // the unsaved work the file was written with; a restored backup is
  // unsaved work too.
  if ((backup || (!take && project.unsavedWork)) && undoService != nullptr) undoService->modified = true;
  enterScene(section, project.currentSceneId);
  setStatus(L"");
  if (loaded && !backup) projectHistory.add(complete || !take ? project.path : expanded(path));
  return !loaded ? ReadResult::Failed : complete ? ReadResult::Whole : ReadResult::Partly;
}

bool EditService::confirmOverwriteProjectFile() {
  if (!ownFile_.stamp || ownFile_.path != project.path) return true;
  // A file gone since loses nothing when written again.
  const std::optional<System::FileStamp> now = System::FileStamp::of(project.path);
  if (!now || *now == *ownFile_.stamp) return true;
  System::Log::infoW("Edit::EditService::saveProject", L"project file changed since read : %s", project.path.c_str());
  return showConfirm(
      L"プロジェクトファイルが他のアプリケーションで変更されています\n上書きすると、その変更は失われます\n上書きしますか？");
}

bool EditService::saveProject(const std::wstring& path, bool quiet) {
  // A step of a drag still waiting for the frames is part of the work.
  flushQueuedUpdates();
  // Only the project's own file holds its work; a backup or the resume
  // file leaves it unsaved, and carries that mark for the resume.
  const bool ownFile = expanded(path) == project.path;
  if (ownFile && !confirmOverwriteProjectFile()) return false;
  System::Log::infoW("Edit::EditService::saveProject", L"save project file : %s", path.c_str());
  if (!quiet) setStatus(L"Saving...");
  const bool unsaved = undoService != nullptr && undoService->modified;
  bool saved = false;
  std::uint64_t needed = 0;
  try {
    needed = project.saveProjectFile(path, unsaved && !ownFile);
    if (ownFile && undoService != nullptr) undoService->modified = false;
    if (ownFile) ownFile_ = {project.path, System::FileStamp::of(project.path)};
    saved = true;
  } catch (const std::exception& e) {
    postError(L"プロジェクトの保存に失敗しました", path, e);
    // The previous file, which the save could not put back, is listed
    // with the backups, where it is opened again.
    const auto* failure = dynamic_cast<const System::FileError*>(&e);
    if (failure != nullptr && !failure->keptCopy().empty()) backupHistory.add(failure->keptCopy());
  }
  if (saved && (ownFile || expanded(path) == resumePath())) keepTrustedCode(expanded(path));
  if (saved) tellOpeningNeeds(path, needed, quiet);
  if (!quiet) {
    setStatus(L"");
    projectHistory.add(project.path);
  }
  return saved;
}

bool EditService::saveProjectAs() {
  std::wstring path = project.path.empty() ? project.suggestedPath : project.path;
  ProjectDialogs* dialogs = neighbours().dialogs;
  if (dialogs == nullptr ||
      !dialogs->showSaveFileDialog(path, std::wstring(kProjectFilter, std::size(kProjectFilter) - 1))) {
    return false;
  }
  if (path == project.path) return saveProject(path, false);
  {
    UpdateSection section = beginUpdate();
    section.sceneListeners = true;
    section.sceneId = project.currentSceneId;
    project.path = expanded(path);
  }
  return saveProject(path, false);
}

bool EditService::saveCurrentProject() {
  if (FileForm::hasFileName(project.path)) return saveProject(project.path, false);
  return saveProjectAs();
}

std::wstring EditService::processCommandLine() {
  std::vector<std::string> arguments;
  if (!Platform::getCommandLineArguments(arguments)) {
    throw System::makeLastErrorException("CommandLineToArgvW", "Edit::EditService::processCommandLine");
  }
  std::wstring result;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring argument = System::fromNativePath(arguments[i]);
    // Switches begin with "-". A leading "/" starts an absolute path here,
    // and a switch written that way never names a "tvp2" file anyway.
    if (argument.empty() || argument.front() == L'-') continue;
    if (System::FileName::getExtension(expanded(argument)) == L"tvp2") result = argument;
  }
  return result;
}

void EditService::onApplicationReady() {
  const std::wstring path = processCommandLine();
  bool opened = false;
  if (!path.empty()) {
    opened = loadProject(System::FileName::getFullPath(path), false, true);
  } else if (editResume != 0) {
    opened = openResume();
  }
  // Nothing opened (a missing file included): the windows show the empty
  // scene 0, which stays a usable project.
  if (!opened && eventService != nullptr) eventService->onChangeScene(project.currentSceneId);
  projectHistory.setMaximum(historyFileMax);
  backupHistory.setMaximum(autoBackupFileMax);
  backupHistory.startAutoBackupTimer();
  crashBackup.start(resumePath());
}

bool EditService::openResume() {
  const std::wstring resume = resumePath();
  if (!System::File::isFile(resume)) return false;
  // Why it did not open is told where it is then.
  std::wstring failure;
  const ReadResult read = readProject(resume, false, false, &failure);
  if (read == ReadResult::Nothing) return false;
  confirmProjectCode(resume);
  // The next exit would write what was read, or nothing, over it.
  if (read != ReadResult::Whole)
    setAsideResume(L"前回の編集レジュームのファイルを開けなかったため、バックアップとして残しました", failure);
  return true;
}

void EditService::setAsideResume(const wchar_t* why, const std::wstring& reason) {
  constexpr const char* kTag = "Edit::EditService::setAsideResume";
  const std::wstring resume = resumePath();
  if (!System::File::isFile(resume)) return;
  std::wstring kept = System::FileName::makeTimestamped(L"%Backup%/", kResumeBackupName, L"tvp2");
  try {
    System::File::createDirectory(System::FileName::getDirectory(kept));
  } catch (const std::exception&) {
    // Logged; the move below fails and the folder of the resume file serves.
  }
  if (!System::File::moveToNewName(resume, kept)) {
    System::Log::warnW(kTag, L"%s : %s", kept.c_str(), System::lastErrorReason().c_str());
    kept = System::FileName::makeTimestamped(System::FileName::getDirectory(resume) + L"/", kResumeBackupName, L"tvp2");
    if (!System::File::moveToNewName(resume, kept)) {
      System::Log::errorW(kTag, L"the resume file stays : %s", System::lastErrorReason().c_str());
      if (!reason.empty()) postError(L"プロジェクトの読み込みに失敗しました", System::displayPath(resume) + L"\n" + reason);
      return;
    }
  }
  System::Log::infoW(kTag, L"resume file kept as %s", kept.c_str());
  backupHistory.add(kept);
  postError(why, System::displayPath(kept) + (reason.empty() ? L"" : L"\n" + reason));
}

void EditService::onApplicationExit() {
  endPressInHand();
  crashBackup.stop();
  backupHistory.stopAutoBackupTimer();
  if (editResume == 0 || exception) return;
  if (!saveProject(resumePath(), false)) {
    setAsideResume(L"編集レジュームのファイルを保存できなかったため、以前のファイルはバックアップとして残しました");
  }
}

void EditService::applicationException(const std::exception& e) {
  exception = true;
  // The backup below is written from the project itself.
  crashBackup.stop();
  backupHistory.stopAutoBackupTimer();

  const std::wstring text =
      System::toWide(e.what()) + L"\n\nプロジェクトをバックアップしてアプリケーションを終了します";
  System::Log::errorW("Dialog::showException", L"show exception dialog.\n%s", text.c_str());
  if (ProjectDialogs* dialogs = neighbours().dialogs) {
    if (PlayerServices* player = neighbours().player) player->stop(false);
    dialogs->showErrorBox(text,
                          std::wstring(kProgramCaption) + L" [" + System::programVersion() + L"] : Application Exception");
  } else {
    System::Notice::showError(text);
  }

  const std::wstring backup = System::FileName::makeTimestamped(L"%Backup%/", kExceptionBackupName, L"tvp2");
  System::Log::infoW("Edit::EditService::applicationException", L"exception backup : %s", backup.c_str());
  saveProject(backup, true);
  const std::wstring resume = resumePath();
  System::File::deleteFile remove(&resume);
}

}  // namespace Edit
