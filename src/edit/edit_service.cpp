#include "edit/edit_service.h"

#include <algorithm>
#include <exception>

#include "edit/neighbours.h"
#include "edit/project_convert.h"
#include "effect/effect_items.h"
#include "effect/movement.h"
#include "platform/os/ui_thread.h"
#include "system/code_budget.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace Edit {

namespace {

constexpr const char* kCloseTag = "Edit::UpdateSection::~UpdateSection";

// One closing step: a failure is logged and the next step still runs.
template <typename F>
void closingStep(F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    System::Log::error(kCloseTag, "%s", e.what());
  } catch (...) {
    System::Log::error(kCloseTag, "unknown exception.");
  }
}

bool inChain(const Object& object, const Effect::EffectBase* effect) {
  return effect != nullptr && std::any_of(object.effects.begin(), object.effects.end(),
                                          [effect](const auto& entry) { return entry.get() == effect; });
}

bool isPlaced(const std::shared_ptr<Object>& object) { return object && object->layer != -1; }

}  // namespace

// Update sections.

UpdateSection::UpdateSection(EditService& service, std::shared_ptr<Scene> scene, Taking taking)
    : eventService(service.eventService), scene(std::move(scene)), undoService_(service.undoService), lockOwner_(&service) {
  if (taking != Taking::Held) service.lockExclusive(taking);
}

UpdateSection::UpdateSection(UpdateSection&& other) noexcept
    : eventService(other.eventService),
      scene(std::move(other.scene)),
      layersChanged(other.layersChanged),
      settingsRebuild(other.settingsRebuild),
      sectionReset(other.sectionReset),
      rowsRefresh(other.rowsRefresh),
      timeWindow(other.timeWindow),
      colorWindow(other.colorWindow),
      textWindow(other.textWindow),
      objectListeners(other.objectListeners),
      layerListeners(other.layerListeners),
      sceneListeners(other.sceneListeners),
      focusListeners(other.focusListeners),
      frameListeners(other.frameListeners),
      target(std::move(other.target)),
      sceneId(other.sceneId),
      recordUndo_(other.recordUndo_),
      joined_(other.joined_),
      step_(other.step_),
      ended_(std::move(other.ended_)),
      undoService_(other.undoService_),
      lockOwner_(std::exchange(other.lockOwner_, nullptr)),
      open_(std::exchange(other.open_, false)) {}

UpdateSection::~UpdateSection() { close(); }

void UpdateSection::recordUndo() {
  if (recordUndo_) return;
  recordUndo_ = true;
  if (undoService_ == nullptr) return;
  // What a step of a gesture changes (a length an effect fits to the value
  // dragged) is taken back and done again with the gesture.
  if (step_ && undoService_->recording) {
    joined_ = Joined::Open;
  } else if (step_ && ended_) {
    undoService_->resumeGroup(std::move(*ended_));
    joined_ = Joined::Ended;
  } else {
    undoService_->beginSectionUndo();
  }
}

void UpdateSection::markModified() {
  if (undoService_ != nullptr) undoService_->modified = true;
}

void UpdateSection::close() {
  if (!open_) return;
  open_ = false;
  bool selectionChanged = false;
  closingStep([&] {
    if (!layersChanged || !scene) return;
    scene->updateLayers();
    if (scene->focusObject && scene->focusObject->layer == -1) {
      scene->focusObject.reset();
      focusListeners = true;
    }
    // Objects an edit or an undo took off their layers leave the selection
    // as they leave the focus, so that nothing acts on them unseen.
    for (const auto& object : std::vector<std::shared_ptr<Object>>(scene->selection.objects)) {
      if (object->layer == -1) selectionChanged |= scene->selection.remove(object.get());
    }
  });
  closingStep([&] {
    if (!recordUndo_ || undoService_ == nullptr) return;
    if (joined_ == Joined::No) {
      undoService_->commitSectionUndo();
    } else if (joined_ == Joined::Ended) {
      *ended_ = undoService_->takeGroup();
    }
  });
  if (lockOwner_ != nullptr) {
    lockOwner_->changes_.fetch_add(1, std::memory_order_relaxed);
    std::exchange(lockOwner_, nullptr)->unlockExclusive();
  }

  Neighbours& windows = neighbours();
  if (SettingWindow* setting = windows.setting) {
    closingStep([&] {
      if (sectionReset) setting->resetSectionIndex();
      if (settingsRebuild) {
        setting->rebuildPanels();
      } else if (rowsRefresh && setting->hasObject()) {
        setting->refreshRows();
      }
    });
  }
  if (timeWindow) closingStep([&] { refreshTimeWindow(); });
  if (colorWindow && windows.color != nullptr) closingStep([&] { windows.color->updateValue(); });
  if (textWindow) closingStep([&] { refreshTextWindow(); });

  if (eventService != nullptr) {
    if (objectListeners) closingStep([&] { eventService->onUpdateObject(target); });
    if (layerListeners) closingStep([&] { eventService->onUpdateLayer(); });
    if (sceneListeners) closingStep([&] { eventService->onChangeScene(sceneId); });
    if (scene) {
      if (focusListeners) closingStep([&] { eventService->onChangeFocusObject(scene->focusObject); });
      if (frameListeners) closingStep([&] { eventService->onChangeFrame(scene->currentFrame); });
    }
    if (selectionChanged) closingStep([&] { eventService->onChangeSelectObject(); });
  }
  target.reset();
  scene.reset();
}

void UpdateSection::refreshTimeWindow() {
  TimeSettingWindow* time = neighbours().time;
  if (time == nullptr) return;
  const std::shared_ptr<Object> object = time->getObject();
  if (target && object != target) return;
  const Effect::EffectItemNumber* item = time->getItem();
  if (isPlaced(object) && inChain(*object, time->getEffect()) && item != nullptr && item->movement != nullptr &&
      item->movement->timeControl) {
    time->loadControlAnchors(item->curve);
    time->relayout();
    time->updateHeader();
  } else if (time->clearTarget()) {
    time->updateHeader();
  }
}

void UpdateSection::refreshTextWindow() {
  TextSettingWindow* text = neighbours().text;
  if (text == nullptr) return;
  const Effect::EffectItemText* item = text->getItem();
  if (item == nullptr) return;
  const std::shared_ptr<Object> object = text->getObject();
  if (isPlaced(object) && inChain(*object, text->getEffect())) {
    if (text->getText() != item->value) text->setText(item->value);
    text->relayout();
  } else {
    text->clearTarget();
  }
}

// Read sections.

ReadSection::ReadSection(EditService& service)
    : eventService(service.eventService), lock_(&service.lock_) {
  service.checkNotWriter("Edit::EditService::beginRead");
  // The pointer is copied under the lock: the user-interface thread replaces
  // it only while it holds the lock exclusively.
  lock_->lock_shared();
  scene = service.currentScene_;
}

ReadSection::ReadSection(ReadSection&& other) noexcept
    : eventService(other.eventService), scene(std::move(other.scene)), lock_(std::exchange(other.lock_, nullptr)) {}

ReadSection::~ReadSection() {
  if (lock_ != nullptr) lock_->unlock_shared();
  scene.reset();
}

// The service.

EditService::EditService()
    : eventService(Event::EventService::Get()), undoService(Undo::UndoService::Get()) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }
  projectHistory.load();
  backupHistory.load();
  if (eventService != nullptr) {
    // Looked up when called: the lists outlive no service here, but a
    // listener never reaches a service that has gone.
    eventService->onApplicationReady.add([] {
      if (EditService* service = EditService::Get()) service->onApplicationReady();
    });
    eventService->onApplicationExit.add([] {
      if (EditService* service = EditService::Get()) service->onApplicationExit();
    });
  }
  {
    UpdateSection section = beginUpdate();
    selectScene(0);
  }
  Effect::Neighbours& effects = Effect::neighbours();
  installed_.install(effects.edit, this);
  installed_.install(effects.scenes, this);
  installed_.install(effects.convertTrackValue, &ProjectConvert::convertTrackValue);
}

EditService::~EditService() {
  projectHistory.save();
  backupHistory.save();
  backupHistory.stopAutoBackupTimer();
  installed_.remove();
  // The histories go with the scenes.
  if (undoService != nullptr) {
    undoService->history = nullptr;
    undoService->clearPendingItems();
  }
}

UpdateSection EditService::beginUpdate() {
  flushQueuedUpdates();
  if (PlayerServices* player = neighbours().player) player->stop(false);
  return UpdateSection(*this, currentScene_, UpdateSection::Taking::Patient);
}

UpdateSection EditService::beginGestureStep() {
  UpdateSection section = beginUpdate();
  section.step_ = true;
  return section;
}

ReadSection EditService::beginRead() { return ReadSection(*this); }

void EditService::checkNotWriter(const char* place) const {
  if (writer_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    throw System::makeException(place, "edit lock already held.");
  }
}

void EditService::lockExclusive(UpdateSection::Taking taking) {
  checkNotWriter("Edit::EditService::beginUpdate");
  // A render that keeps the data longer than an edit should wait is asked
  // to give way; it is drawn again after the edit.
  const auto patience = taking == UpdateSection::Taking::AtOnce ? std::chrono::milliseconds(0) : kEditPatience;
  lock_.lock(patience, [] { System::CodeBudget::interruptAll(); });
  writer_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // Readers stay held back between the steps still waiting.
  if (reserved_ && std::none_of(queued_.begin(), queued_.end(), [](const QueuedUpdate& q) { return q.edit != nullptr; }))
    endReservation();
}

// Steps that do not wait.

void EditService::queueUpdate(QueueKey key, std::function<void(UpdateSection&)> edit) {
  checkNotWriter("Edit::EditService::queueUpdate");
  if (!Platform::UiThread::isCurrent()) {
    UpdateSection section = beginUpdate();
    edit(section);
    return;
  }
  // A later value of the same control replaces one not yet written; a step
  // of another control keeps its place after it.
  if (!queued_.empty() && queued_.back().edit && queued_.back().key == key) {
    queued_.back().edit = std::move(edit);
  } else {
    queued_.push_back({key, std::move(edit), {}});
  }
  runQueuedUpdates();
}

void EditService::endGesture() {
  // What comes from now on is no part of the gesture, and nothing opened
  // or cleared before its last steps are written takes its group.
  std::shared_ptr<Undo::UndoGroup> group;
  if (undoService != nullptr && undoService->recording)
    group = std::make_shared<Undo::UndoGroup>(undoService->takeGroup());
  if (queued_.empty() || !Platform::UiThread::isCurrent()) {
    if (group) undoService->commitGroup(std::move(*group));
    return;
  }
  queued_.push_back({{}, {}, std::move(group)});
  if (isEditing()) {
    // Inside a section: the steps and the end run once it has closed.
    Platform::UiThread::post([] {
      if (EditService* service = EditService::Get()) service->runQueuedUpdates();
    });
    return;
  }
  runQueuedUpdates();
  // The frame in progress read older values: it gives way now, not after
  // the patience a step of a moving hand grants it.
  if (!queued_.empty()) System::CodeBudget::interruptAll();
}

bool EditService::runQueuedEnd() {
  if (queued_.empty() || queued_.front().edit) return false;
  const std::shared_ptr<Undo::UndoGroup> group = std::move(queued_.front().group);
  queued_.pop_front();
  if (group) undoService->commitGroup(std::move(*group));
  return true;
}

void EditService::runQueuedStep(UpdateSection::Taking taking) {
  QueuedUpdate next = std::move(queued_.front());
  queued_.pop_front();
  UpdateSection section(*this, currentScene_, taking);
  section.step_ = true;
  const auto end = std::find_if(queued_.begin(), queued_.end(), [](const QueuedUpdate& q) { return !q.edit; });
  if (end != queued_.end()) section.ended_ = end->group;
  next.edit(section);
}

void EditService::endPressInHand() {
  if (isEditing() || !Platform::UiThread::isCurrent()) return;
  commandUi().endPress();
  flushQueuedUpdates();
}

void EditService::flushQueuedUpdates() {
  if (isEditing() || !Platform::UiThread::isCurrent()) return;
  while (!queued_.empty()) {
    if (runQueuedEnd()) continue;
    if (PlayerServices* player = neighbours().player) player->stop(false);
    runQueuedStep(UpdateSection::Taking::AtOnce);
  }
}

void EditService::runQueuedUpdates() {
  while (!queued_.empty() && !isEditing()) {
    if (runQueuedEnd()) continue;
    if (PlayerServices* player = neighbours().player) player->stop(false);
    if (!takeLockForQueued()) return;
    runQueuedStep(UpdateSection::Taking::Held);
  }
}

bool EditService::takeLockForQueued() {
  const bool taken = reserved_ ? lock_.tryLockReserved() : lock_.lockOrReserve([] {
    // On the thread that let the data go: the steps run on the loop.
    Platform::UiThread::post([] {
      if (EditService* service = EditService::Get()) service->runQueuedUpdates();
    });
  });
  if (taken) {
    if (reserved_) {
      reserved_ = false;
      patience_.clear();
    }
    writer_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
  }
  if (!reserved_) {
    reserved_ = true;
    patience_.set(static_cast<std::uint32_t>(kEditPatience.count()), [this] { askReadersToGiveWay(); });
  }
  return false;
}

void EditService::askReadersToGiveWay() {
  if (!reserved_) {
    patience_.clear();
    return;
  }
  // A held preview finishes first: the hand sees something while it keeps
  // moving. Its hold ends in time, and the patience comes back then.
  const auto next = System::CodeBudget::interruptAllButHeld();
  if (next == System::CodeBudget::Clock::time_point::max()) {
    patience_.clear();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - System::CodeBudget::Clock::now());
  patience_.set(static_cast<std::uint32_t>(std::clamp<std::int64_t>(wait.count(), 1, kEditPatience.count() * 40)),
                [this] { askReadersToGiveWay(); });
}

void EditService::endReservation() {
  lock_.cancelReservation();
  reserved_ = false;
  patience_.clear();
}

void EditService::unlockExclusive() {
  writer_.store(std::thread::id(), std::memory_order_relaxed);
  lock_.unlock();
}

void EditService::selectScene(std::int32_t id) {
  if (SceneCacheServices* cache = neighbours().sceneCache) cache->drain();
  project.currentSceneId = id;
  currentScene_ = project.getOrCreateScene(id);
  if (undoService != nullptr) undoService->history = &currentScene_->undoHistory;
}

void EditService::enterScene(UpdateSection& section, std::int32_t id) {
  section.sceneListeners = true;
  section.sceneId = id;
  selectScene(id);
  System::Log::infoW("Edit::EditService::updateScene", L"set current scene [%s](%d)", currentScene_->name.c_str(), id);
}

void EditService::setFocusObject(const std::shared_ptr<Object>& object) {
  Scene& scene = *currentScene_;
  if (scene.focusObject == object) return;
  scene.focusObject = object;
  if (eventService != nullptr) eventService->onChangeFocusObject(scene.focusObject);
}

std::wstring EditService::getLayerName(std::int32_t layer) const {
  const std::wstring& name = currentScene_->getLayerObjectList(layer).layer->name;
  if (!name.empty()) return name;
  return Translate::translate(Translate::Table::Name, L"Layer") + std::to_wstring(static_cast<std::int64_t>(layer) + 1);
}

// Scenes as the effects see them.

std::wstring EditService::getSceneName(std::int32_t id) {
  const std::shared_ptr<Scene> scene = project.getScene(id);
  return scene ? scene->name : std::wstring();
}

std::int32_t EditService::findSceneByName(const std::wstring& name) {
  const Scene* found = nullptr;
  for (const auto& [id, scene] : project.scenes) {
    if (scene->name != name) continue;
    if (found == nullptr || scene->displayOrder < found->displayOrder ||
        (scene->displayOrder == found->displayOrder && scene->id < found->id)) {
      found = scene.get();
    }
  }
  return found != nullptr ? found->id : -1;
}

bool EditService::getSceneLength(std::int32_t id, SceneLength& length) {
  const std::shared_ptr<Scene> scene = project.getScene(id);
  if (!scene) return false;
  length.lastFrame = scene->lastFrame;
  length.rate = scene->rate;
  length.scale = scene->scale;
  return true;
}

// Commands of effect menu entries.

void EditService::updatePresetColors(const std::function<void()>& reload) {
  UpdateSection section = beginUpdate();
  section.timeWindow = true;
  section.objectListeners = true;
  reload();
}

// Clipboard copy of a rendered frame.

bool RenderClipboardCallback::operator()(const FrameReader& readImageAs) const {
  const std::shared_ptr<System::Clipboard::Image> image = readImageAs(format);
  if (!image) return false;
  // Posted: a render thread that waited for the user-interface thread
  // could deadlock with it.
  return Event::EventService::postClipboardImage(image);
}

}  // namespace Edit
