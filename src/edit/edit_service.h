#pragma once
// The edit service owns the project and the edit lock. Every change of the
// edit data runs in an update section: opening one stops playback and takes
// the lock exclusively; closing it re-sorts the layers, commits the undo
// group, releases the lock and then refreshes the settings windows and
// calls the listener lists its flags select. Render tasks read inside a
// read section that holds the lock shared.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "edit/crash_backup.h"
#include "edit/file_history.h"
#include "edit/object_list.h"
#include "edit/scene.h"
#include "effect/neighbours.h"
#include "platform/os/rwlock.h"
#include "system/clipboard.h"
#include "system/config.h"
#include "system/file_stamp.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/timer.h"

namespace Event {
class EventService;
}
namespace Undo {
class UndoService;
}

namespace Edit {

class CommandMenu;
class EditService;
class SelectControl;

class UpdateSection {
 public:
  UpdateSection(UpdateSection&& other) noexcept;
  UpdateSection& operator=(UpdateSection&&) = delete;
  UpdateSection(const UpdateSection&) = delete;
  UpdateSection& operator=(const UpdateSection&) = delete;
  // Closes the section; passes no exception on.
  ~UpdateSection();

  // Opens the undo group the first time an edit of the section records.
  void recordUndo();
  bool isRecordingUndo() const { return recordUndo_; }
  // For changes that record no undo (scenes, imports): the project has
  // unsaved work from now on.
  void markModified();
  Scene& getScene() const { return *scene; }

  Event::EventService* eventService;
  // The scene current when the section opened, kept alive while it lives.
  std::shared_ptr<Scene> scene;
  bool layersChanged = false;
  bool settingsRebuild = false;
  bool sectionReset = false;
  bool rowsRefresh = false;
  bool timeWindow = false;
  bool colorWindow = false;
  bool textWindow = false;
  bool objectListeners = false;
  bool layerListeners = false;
  bool sceneListeners = false;
  bool focusListeners = false;
  bool frameListeners = false;
  // Passed to the object listeners; empty for several objects.
  std::shared_ptr<Object> target;
  std::int32_t sceneId = 0;

 private:
  friend class EditService;
  // How the section gets the lock: waiting kEditPatience before the frames
  // that hold it are asked to give way, asking them at once, or taken
  // already by its service.
  enum class Taking { Patient, AtOnce, Held };
  UpdateSection(EditService& service, std::shared_ptr<Scene> scene, Taking taking);
  void close();
  void refreshTimeWindow();
  void refreshTextWindow();

  // Where the section's undo items go: a group of its own, or for a step
  // of a gesture the gesture's group, still open or taken by its end.
  enum class Joined { No, Open, Ended };
  bool recordUndo_ = false;
  Joined joined_ = Joined::No;
  // Set on a step of a gesture: the group its end took, once it came.
  bool step_ = false;
  std::shared_ptr<Undo::UndoGroup> ended_;
  Undo::UndoService* undoService_;
  EditService* lockOwner_;  // set while the section holds the lock
  bool open_ = true;
};

class ReadSection {
 public:
  ReadSection(ReadSection&& other) noexcept;
  ReadSection& operator=(ReadSection&&) = delete;
  ReadSection(const ReadSection&) = delete;
  ReadSection& operator=(const ReadSection&) = delete;
  ~ReadSection();

  Scene& getScene() const { return *scene; }

  Event::EventService* eventService;
  std::shared_ptr<Scene> scene;

 private:
  friend class EditService;
  explicit ReadSection(EditService& service);
  Platform::ReaderWriterLock* lock_;
};

class EditService : public System::Service<EditService>,
                    public Effect::EditServices,
                    public Effect::SceneServices {
 public:
  EditService();
  ~EditService();
  EditService(const EditService&) = delete;
  EditService& operator=(const EditService&) = delete;

  // Update sections never nest: the lock is not re-entrant. Opening a
  // section on the thread that holds the lock exclusively throws "edit lock
  // already held." instead of waiting for itself.
  UpdateSection beginUpdate();
  ReadSection beginRead();
  // A section that is a step of the gesture in progress (what its end
  // tells the effects, or a step queueUpdate runs): what it records goes
  // into the gesture's group, so that the gesture stays one undo step.
  // Any other section that records while a gesture's group is open
  // records a group of its own.
  UpdateSection beginGestureStep();

  // A step of a gesture (a slider dragged, a value typed) that must not keep
  // the user-interface thread waiting for the frames being drawn, so that
  // the control keeps up with the hand: it runs in a section of its own at
  // once when the data is free, else as soon as it is. Until then new
  // readers wait, and the frames that hold the data are asked to give way
  // after kEditPatience, but for a held preview, which is let finish first
  // (System::CodeBudget::holdUntil); a later step of the same key takes the
  // place of one that has not run. A section opened meanwhile runs the
  // waiting steps first, in order. Off the user-interface thread the step
  // runs at once, as a section would.
  struct QueueKey {
    const void* target = nullptr;
    std::int32_t index = 0;
    bool operator==(const QueueKey&) const = default;
  };
  void queueUpdate(QueueKey key, std::function<void(UpdateSection&)> edit);
  // The end of a gesture whose steps went through queueUpdate (a release,
  // a key that ends the drag, a lost capture). It does not wait for the
  // frames that hold the data: they are asked to give way at once, the
  // steps still waiting are written as soon as the data is free, and the
  // undo group the gesture recorded is committed after them (one undo
  // step, the project marked modified). The group takes nothing more from
  // now on, so a command that follows is not refused for it, and it leaves
  // the undo service's pending list, so a gesture that begins before it is
  // committed cannot take it. Inside a section the steps and the end run
  // once it has closed.
  void endGesture();
  // The one end of a press for what is not the press's own input (a close
  // request, a project opened or created, the program's exit): the press
  // in hand ends as its release would, then its steps and its end are
  // written, so the question or the save that follows counts them.
  void endPressInHand();
  // Runs the waiting steps and gesture ends now, asking what holds the data
  // to give way at once, since it read older values. What needs a gesture
  // whole does this first: every section opened, a save, a close's
  // question, a new undo group, an undo or a redo. Nothing inside a
  // section.
  void flushQueuedUpdates();
  // True on the thread that holds the lock exclusively (inside a section).
  bool isEditing() const { return writer_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  // Counts the update sections closed: what may have changed the project.
  std::uint64_t getChangeCount() const { return changes_.load(std::memory_order_relaxed); }

  // Makes a scene current, creating it when missing, and points undo at
  // its history; notifies nobody.
  void selectScene(std::int32_t id);
  // selectScene inside a section, which then tells the scene listeners;
  // logs the change.
  void enterScene(UpdateSection& section, std::int32_t id);
  const std::shared_ptr<Scene>& getCurrentScene() const { return currentScene_; }
  void setFocusObject(const std::shared_ptr<Object>& object);
  // The layer's name, or the translated "Layer" and index + 1.
  std::wstring getLayerName(std::int32_t layer) const;

  // Scene operations. Each opens its own section that tells the scene
  // listeners; the dialogs' cancel changes nothing, and an id the project
  // does not hold does nothing.
  void updateScene(std::int32_t id);
  void renameScene(std::int32_t id);
  void settingScene(std::int32_t id);
  bool createSceneLikeCurrent();
  bool createScene(const std::wstring& name, std::int32_t width, std::int32_t height, std::int32_t rate,
                   std::int32_t scale, std::int32_t audioRate);
  // The copy stands right after the source in display order; the current
  // scene stays.
  void duplicateScene(std::int32_t id);
  // Asks first when the scene holds objects; scene 0 stays.
  void deleteScene(std::int32_t id);

  // Selection of the current scene (no section; the user-interface thread
  // alone writes it).
  bool addSelectObject(const std::shared_ptr<Object>& object, bool notify);
  void selectObject(SelectControl& control, const std::shared_ptr<Object>& object, bool withGroup);
  // Keeps the selection while Ctrl is held or a drag is under way; the
  // control hears the release and decides again.
  void clearSelectObject(SelectControl& control);

  // Clamps to the scene, notifies, and with "MoveFrameFollowFocusObject"
  // focuses the object under the frame on the focus object's layer.
  void setCurrentFrame(std::int32_t frame);
  // "5f" moves 5 frames, "1.5" one and a half seconds; other texts nothing.
  void moveFrameByText(const std::wstring& text, std::int32_t direction);

  // The object context menus.
  void insertObjectEditMenu(CommandMenu& menu);
  void insertObjectGroupMenu(CommandMenu& menu);

  // The project as a whole. The file operations report their own
  // failures; loadProject is false only when nothing was loaded (a missing
  // file, or the user kept the work), saveProject false when the write
  // failed. confirmDiscardProject first ends the press in hand, and asks
  // when there is unsaved work, counting a gesture still recording or with
  // steps waiting for the data; it does not wait for them.
  bool confirmDiscardProject();
  void resetProject();
  bool createProject();
  // Code that the loaded project carries runs restricted unless the trust
  // list holds the file with that code or the user trusts it when asked.
  bool loadProject(const std::wstring& path, bool ask, bool take);
  bool saveProject(const std::wstring& path, bool quiet);
  bool saveProjectAs();
  bool saveCurrentProject();
  // The last argument naming a "tvp2" file, as written; empty for none.
  std::wstring processCommandLine();
  // Imports a legacy object file as a new scene that becomes current;
  // false, with the error posted, when the file cannot be read.
  bool createSceneFromMto(const std::wstring& path);
  // Code the effects brought from the file that is not trusted
  // yet runs restricted unless the trust list holds the file with that
  // code or the user trusts it when asked (once for all of it). Outside an
  // update section: the question waits until the edit lock is free.
  void confirmEnteredCode(const std::wstring& path, const EnteredCode& entered, bool isProject);
  // Listeners of the application's start and end.
  void onApplicationReady();
  void onApplicationExit();
  // An exception escaped the message loop: tell the user, back the project
  // up and remove the resume file.
  void applicationException(const std::exception& e);

  // Scenes as the effects see them.
  std::wstring getSceneName(std::int32_t id) override;
  std::int32_t findSceneByName(const std::wstring& name) override;
  bool getSceneLength(std::int32_t id, SceneLength& length) override;

  // The edit commands that effect menu entries run.
  void createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t frame) override;
  void setEffect(Effect::EffectDefine& define, const std::shared_ptr<Object>& object, Effect::EffectBase* reference,
                 bool replace) override;
  void loadObjectAlias(const std::wstring& path, std::int32_t layer, std::int32_t frame) override;
  void loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path,
                       Effect::EffectBase* reference, bool replace) override;
  void updatePresetColors(const std::function<void()>& reload) override;

  Event::EventService* eventService;
  Undo::UndoService* undoService;

  // "Edit".
  std::int32_t editResume = 0;
  std::int32_t autoBackup = 1;
  std::int32_t autoBackupInterval = 5;
  std::int32_t autoBackupFileMax = 10;
  std::int32_t historyFileMax = 10;
  std::int32_t layerObjectMoveSnap = 1;
  std::int32_t anchorObjectMoveSnap = 1;
  std::int32_t singleClickFocusLayerObject = 1;
  std::int32_t singleClickFocusAnchorObject = 0;
  std::int32_t clickLayerObjectSelectGroup = 1;
  std::int32_t clickAnchorObjectSelectGroup = 1;
  std::int32_t displayObjectMovePoint = 1;
  std::int32_t displayObjectCenterAnchor = 0;
  std::int32_t mouseHoverHideOtherAnchor = 0;
  std::int32_t addSectionSplitByCursorFrame = 0;
  std::int32_t fixedMovieTimeRange = 0;
  std::int32_t moveFrameSelectRangeMode = 1;
  std::int32_t moveFrameFollowFocusObject = 0;
  std::wstring customMoveFrameA = L"5f";
  std::wstring customMoveFrameB = L"1";
  std::wstring customMoveFrameC = L"30";
  std::wstring customMoveFrameD = L"60";
  std::wstring outputCompleteSoundFile;

  Project project;
  // The edit clipboard: copies of the objects last copied or cut.
  ObjectList clipboard;
  ProjectHistory projectHistory;
  BackupHistory backupHistory{*this};
  // Runs from the application's ready to its exit or escaped exception.
  CrashBackup crashBackup{*this};
  // Set when an exception escaped the message loop.
  bool exception = false;

 private:
  friend class UpdateSection;
  friend class ReadSection;

  // loadProject up to the trust question, which waits until the edit lock
  // is free again: how much of the file it read. A file that fails to read
  // is named in a box, or, with failure, only its reason kept there.
  enum class ReadResult { Nothing, Failed, Partly, Whole };
  ReadResult readProject(const std::wstring& path, bool ask, bool take, std::wstring* failure = nullptr);
  // Opens the resume file at start; one that is not read whole is set
  // aside. False when there is none.
  bool openResume();
  // Moves the resume file into the backup folder (else beside itself)
  // under a name of its own, lists it with the backups and tells the user
  // why (a text of the "Message" table), where it is, and the reason its
  // read failed, if one did: a resume file that did not open, or whose
  // successor could not be written, is neither opened as the last session
  // nor written over.
  void setAsideResume(const wchar_t* why, const std::wstring& reason = {});
  // Asks whether the code of the project just read (found in the file
  // opened) may run with every library.
  void confirmProjectCode(const std::wstring& opened);
  // After a save: a file written with only trusted code is trusted as it
  // stands, so that opening it again asks nothing.
  void keepTrustedCode(const std::wstring& saved);
  // Whether a save may write over the project's own file: asks first when
  // the file no longer holds what this instance read or last wrote there
  // (another program, or another instance, saved other content over it).
  bool confirmOverwriteProjectFile();

  // The project's own file as this instance last read or wrote it.
  struct OwnFile {
    std::wstring path;
    std::optional<System::FileStamp> stamp;
  } ownFile_;

  System::Config config_{"Edit"};
  System::Config::Int editResumeKey_{config_, "EditResume", &editResume};
  System::Config::Int autoBackupKey_{config_, "AutoBackup", &autoBackup};
  System::Config::Int autoBackupIntervalKey_{config_, "AutoBackupInterval", &autoBackupInterval};
  System::Config::Int autoBackupFileMaxKey_{config_, "AutoBackupFileMax", &autoBackupFileMax};
  System::Config::Int historyFileMaxKey_{config_, "HistoryFileMax", &historyFileMax};
  System::Config::Int layerObjectMoveSnapKey_{config_, "LayerObjectMoveSnap", &layerObjectMoveSnap};
  System::Config::Int anchorObjectMoveSnapKey_{config_, "AnchorObjectMoveSnap", &anchorObjectMoveSnap};
  System::Config::Int singleClickFocusLayerObjectKey_{config_, "SingleClickFocusLayerObject",
                                                      &singleClickFocusLayerObject};
  System::Config::Int singleClickFocusAnchorObjectKey_{config_, "SingleClickFocusAnchorObject",
                                                       &singleClickFocusAnchorObject};
  System::Config::Int clickLayerObjectSelectGroupKey_{config_, "ClickLayerObjectSelectGroup",
                                                      &clickLayerObjectSelectGroup};
  System::Config::Int clickAnchorObjectSelectGroupKey_{config_, "ClickAnchorObjectSelectGroup",
                                                       &clickAnchorObjectSelectGroup};
  System::Config::Int displayObjectMovePointKey_{config_, "DisplayObjectMovePoint", &displayObjectMovePoint};
  System::Config::Int displayObjectCenterAnchorKey_{config_, "DisplayObjectCenterAnchor", &displayObjectCenterAnchor};
  System::Config::Int mouseHoverHideOtherAnchorKey_{config_, "MouseHoverHideOtherAnchor", &mouseHoverHideOtherAnchor};
  System::Config::Int addSectionSplitByCursorFrameKey_{config_, "AddSectionSplitByCursorFrame",
                                                       &addSectionSplitByCursorFrame};
  System::Config::Int fixedMovieTimeRangeKey_{config_, "FixedMovieTimeRange", &fixedMovieTimeRange};
  System::Config::Int moveFrameSelectRangeModeKey_{config_, "MoveFrameSelectRangeMode", &moveFrameSelectRangeMode};
  System::Config::Int moveFrameFollowFocusObjectKey_{config_, "MoveFrameFollowFocusObject",
                                                     &moveFrameFollowFocusObject};
  System::Config::String customMoveFrameAKey_{config_, "CustomMoveFrameA", &customMoveFrameA};
  System::Config::String customMoveFrameBKey_{config_, "CustomMoveFrameB", &customMoveFrameB};
  System::Config::String customMoveFrameCKey_{config_, "CustomMoveFrameC", &customMoveFrameC};
  System::Config::String customMoveFrameDKey_{config_, "CustomMoveFrameD", &customMoveFrameD};
  System::Config::Path outputCompleteSoundFileKey_{config_, "OutputCompleteSoundFile", &outputCompleteSoundFile};
  std::optional<System::Config::Saver> saver_;

  // How long an edit waits for the frames that read the data before it
  // interrupts their scripts.
  static constexpr std::chrono::milliseconds kEditPatience{250};
  void lockExclusive(UpdateSection::Taking taking);
  void unlockExclusive();
  void checkNotWriter(const char* place) const;

  // The steps queueUpdate keeps until the data is free, on the
  // user-interface thread, and the ends of gestures (no edit) that run once
  // the steps before them are written.
  struct QueuedUpdate {
    QueueKey key;
    std::function<void(UpdateSection&)> edit;
    // An end's: the group the gesture recorded, if any.
    std::shared_ptr<Undo::UndoGroup> group;
  };
  // Runs the front entry when it is a gesture's end.
  bool runQueuedEnd();
  // Runs the front entry, a step, in a section taken as asked; a step that
  // records does so into its gesture's group.
  void runQueuedStep(UpdateSection::Taking taking);
  // Runs what the lock lets run now; reserves it for the rest.
  void runQueuedUpdates();
  bool takeLockForQueued();
  void askReadersToGiveWay();
  void endReservation();
  std::deque<QueuedUpdate> queued_;
  bool reserved_ = false;
  System::Timer patience_;

  std::shared_ptr<Scene> currentScene_;
  Platform::ReaderWriterLock lock_;
  std::atomic<std::thread::id> writer_{};
  std::atomic<std::uint64_t> changes_{0};
  System::Installer installed_;
};

// The scenes an object may show: neither the root nor the current scene.
bool isSceneChoice(const std::shared_ptr<Scene>& scene);

// Mix-in of the windows and commands that reach the edit service.
class EditInstance {
 public:
  EditInstance() : editService(EditService::Get()) {}

 protected:
  EditService* editService;
};

// Copies a frame that the render service composed to the clipboard. Called
// on the render worker with a reader of the composed frame, it reads the
// frame as a CPU image of `format` (87 with alpha, 88 without) and posts it
// to the user-interface thread, which puts it on the clipboard.
class RenderClipboardCallback {
 public:
  // Reads the composed frame into a new CPU image of a format code; null
  // when it cannot.
  using FrameReader = std::function<std::shared_ptr<System::Clipboard::Image>(std::int32_t format)>;

  explicit RenderClipboardCallback(std::int32_t format) : format(format) {}
  bool operator()(const FrameReader& readImageAs) const;

  std::int32_t format;
};

}  // namespace Edit
