#include "undo/undo_service.h"

#include <exception>
#include <utility>

#include "edit/edit_service.h"
#include "edit/object_undo.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "undo/color_setting_undo.h"
#include "undo/effect_undo.h"

namespace Undo {

using EffectUndoItem = UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>;

UndoService::UndoService() {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }
}

UndoService::~UndoService() = default;

void UndoService::settle() {
  if (Edit::EditService* edit = Edit::EditService::Get()) edit->flushQueuedUpdates();
}

void UndoService::beginUndo() {
  settle();
  if (recording) commitUndo();
  recording = true;
  clearPendingItems();
}

void UndoService::clearPendingItems() { pending.clear(); }

void UndoService::beginSectionUndo() {
  if (recording) {
    setAside_ = std::exchange(pending, {});
  } else {
    clearPendingItems();
  }
  recording = true;
}

void UndoService::commitSectionUndo() {
  UndoGroup items = std::exchange(pending, {});
  if (setAside_) {
    pending = std::move(*setAside_);
    setAside_.reset();
  } else {
    recording = false;
  }
  commitGroup(std::move(items));
}

template <typename U, typename T>
void UndoService::pushStored(const std::shared_ptr<T>& target) {
  auto item = std::make_unique<UndoItemTemplate<T, U>>(target);
  item->storeBefore();
  pending.push_back(std::move(item));
}

void UndoService::pushObjectUndoUpdate(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoUpdate>(object);
}

void UndoService::pushObjectUndoCreate(const std::shared_ptr<Edit::Object>& object) {
  auto item = std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>>(object);
  item->before.layer = -1;
  pending.push_back(std::move(item));
}

void UndoService::pushObjectUndoDelete(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoCreateDelete>(object);
}

void UndoService::pushObjectUndoSection(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoSection>(object);
  for (const auto& effect : object->effects) pushEffectUndoUpdate(effect);
}

void UndoService::pushObjectUndoGroup(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoGroup>(object);
}

void UndoService::pushObjectUndoEffect(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoEffect>(object);
}

void UndoService::pushObjectUndoFlag(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoFlag>(object);
}

void UndoService::pushObjectUndoLayerRange(const std::shared_ptr<Edit::Object>& object) {
  pushStored<Edit::ObjectUndoLayerRange>(object);
}

void UndoService::pushEffectUndoUpdate(const std::shared_ptr<Effect::EffectBase>& effect) {
  pushStored<Effect::EffectUndoUpdate>(effect);
}

void UndoService::pushLayerUndoUpdate(const std::shared_ptr<Edit::Layer>& layer) {
  pushStored<Edit::LayerUndoUpdate>(layer);
}

void UndoService::pushColorSettingUndoUpdate(Component::ColorSettingTarget& window) {
  pushStored<Component::ColorSettingUndoUpdate>(std::make_shared<Component::ColorSetting>(Component::ColorSetting{&window}));
}

void UndoService::pushUndoItem(std::unique_ptr<UndoItem> item) {
  if (item) pending.push_back(std::move(item));
}

void UndoService::commitUndo() { commitGroup(takeGroup()); }

UndoGroup UndoService::takeGroup() {
  if (setAside_) {
    // The section that records meanwhile keeps its own group.
    UndoGroup items = std::move(*setAside_);
    setAside_.reset();
    return items;
  }
  recording = false;
  return std::exchange(pending, {});
}

void UndoService::resumeGroup(UndoGroup items) {
  pending = std::move(items);
  recording = true;
}

void UndoService::commitGroup(UndoGroup items) {
  UndoGroup group;
  group.reserve(items.size());
  std::exception_ptr failure;
  for (auto& item : items) {
    try {
      if (item->commit()) group.push_back(std::move(item));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  items.clear();
  if (!group.empty()) {
    if (history != nullptr) {
      while (history->undoneCount > 0 && !history->groups.empty()) {
        history->groups.pop_front();
        --history->undoneCount;
      }
      history->undoneCount = 0;
      history->groups.push_front(std::move(group));
      const std::size_t limit = undoMax > 0 ? static_cast<std::size_t>(undoMax) : 0;
      while (history->groups.size() > limit) history->groups.pop_back();
    }
    modified = true;
  }
  if (failure) std::rethrow_exception(failure);
}

// Histories exist only with the edit service, which undo and redo need.
bool UndoService::canUndo() const { return history != nullptr && history->undoneCount < history->groups.size(); }

bool UndoService::canRedo() const { return history != nullptr && history->undoneCount != 0; }

void UndoService::applyGroup(UndoGroup& group, bool redo, bool text) {
  // Taking a change back, or doing it again, leaves the project as far from
  // its saved file as the change did: an object restored after a save must
  // not be dropped without a question.
  modified = true;
  Edit::UpdateSection section = Edit::EditService::Get()->beginUpdate();
  section.objectListeners = true;
  section.timeWindow = true;
  if (redo) {
    for (auto& item : group) item->redo(section);
  } else {
    for (auto it = group.rbegin(); it != group.rend(); ++it) (*it)->undo(section);
  }
  if (text) {
    section.settingsRebuild = false;
    section.timeWindow = false;
    section.colorWindow = false;
  }
}

void UndoService::undo() {
  settle();
  if (!canUndo()) return;
  UndoGroup& group = history->groups[history->undoneCount++];
  System::Log::info("Undo::UndoService::undo", "Undo: %d", static_cast<int>(group.size()));
  applyGroup(group, false, false);
}

void UndoService::redo() {
  settle();
  if (!canRedo()) return;
  UndoGroup& group = history->groups[--history->undoneCount];
  System::Log::info("Undo::UndoService::redo", "Redo: %d", static_cast<int>(group.size()));
  applyGroup(group, true, false);
}

bool UndoService::isEffectItemUndoGroup(const UndoGroup& group, const Effect::EffectItem& item) {
  if (group.size() != 1) return false;
  const auto* effectItem = dynamic_cast<const EffectUndoItem*>(group.front().get());
  if (effectItem == nullptr) return false;
  return effectItem->before.hasOnlyEffectItem(*effectItem->target, item) &&
         effectItem->after.hasOnlyEffectItem(*effectItem->target, item);
}

void UndoService::undoText(const Effect::EffectItem& item) {
  settle();
  if (!canUndo() || !isEffectItemUndoGroup(history->groups[history->undoneCount], item)) return;
  UndoGroup& group = history->groups[history->undoneCount++];
  System::Log::info("Undo::UndoService::undoText", "UndoText: %d", static_cast<int>(group.size()));
  applyGroup(group, false, true);
}

void UndoService::redoText(const Effect::EffectItem& item) {
  settle();
  if (!canRedo() || !isEffectItemUndoGroup(history->groups[history->undoneCount - 1], item)) return;
  UndoGroup& group = history->groups[--history->undoneCount];
  System::Log::info("Undo::UndoService::redoText", "Redo: %d", static_cast<int>(group.size()));
  applyGroup(group, true, true);
}

}  // namespace Undo
