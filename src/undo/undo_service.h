#pragma once
// The undo service: collects the items of the group being recorded, commits
// it into the history of the current scene, and undoes and redoes whole
// groups inside update sections. It lives with the edit model in one
// library: its items snapshot edit objects and its undo opens update
// sections, while every update section opens and commits its groups.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "system/config.h"
#include "system/service.h"
#include "undo/undo_item.h"

namespace Edit {
class Layer;
class Object;
}  // namespace Edit
namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect
namespace Component {
class ColorSettingTarget;
}

namespace Undo {

class UndoService : public System::Service<UndoService> {
 public:
  UndoService();
  ~UndoService();
  UndoService(const UndoService&) = delete;
  UndoService& operator=(const UndoService&) = delete;

  // Opens the group of a gesture, outside any update section. A new
  // gesture never takes away what an earlier one has not committed: a
  // released gesture whose last steps still wait for the data is written
  // and committed first, and a group still recording (its gesture's end
  // never came) is committed as it stands; stale items pushed outside any
  // group go.
  void beginUndo();
  void clearPendingItems();
  // The group of one update section that records. A gesture's group still
  // recording stays open across it: set aside while the section's items
  // form a group of their own, committed as the section closes, and
  // recording on after it, so that the gesture's moves before and after
  // the section are one step and the section's change another.
  void beginSectionUndo();
  void commitSectionUndo();

  // Each push snapshots its target now; it must come before the change.
  void pushObjectUndoUpdate(const std::shared_ptr<Edit::Object>& object);
  // The object did not exist before: its before-layer is -1.
  void pushObjectUndoCreate(const std::shared_ptr<Edit::Object>& object);
  void pushObjectUndoDelete(const std::shared_ptr<Edit::Object>& object);
  // The boundaries and then every effect of the chain.
  void pushObjectUndoSection(const std::shared_ptr<Edit::Object>& object);
  void pushObjectUndoGroup(const std::shared_ptr<Edit::Object>& object);
  void pushObjectUndoEffect(const std::shared_ptr<Edit::Object>& object);
  void pushObjectUndoFlag(const std::shared_ptr<Edit::Object>& object);
  void pushObjectUndoLayerRange(const std::shared_ptr<Edit::Object>& object);
  void pushEffectUndoUpdate(const std::shared_ptr<Effect::EffectBase>& effect);
  void pushLayerUndoUpdate(const std::shared_ptr<Edit::Layer>& layer);
  void pushColorSettingUndoUpdate(Component::ColorSettingTarget& window);
  // An item the caller built and snapshotted itself.
  void pushUndoItem(std::unique_ptr<UndoItem> item);

  // Closes the gesture's group: keeps the items that changed something; a
  // group with any becomes the newest, dropping the redo groups and the
  // oldest beyond "UndoMax". An item whose commit throws is dropped, the
  // group is still stored, and the first such exception is passed on.
  void commitUndo();
  // The end of a gesture whose last steps are not written yet: the group
  // stops recording and leaves the pending list, so that nothing opened or
  // cleared meanwhile can take it; commitGroup commits it once they are.
  // A step written after the end that records opens the group again for
  // its section (resumeGroup) and gives it back as the section closes.
  UndoGroup takeGroup();
  void resumeGroup(UndoGroup items);
  void commitGroup(UndoGroup items);

  // Each first writes what a released gesture still has waiting, so that
  // its group is in the history.
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  // Undo and redo of a text editor: only a group that changed nothing but
  // that item.
  void undoText(const Effect::EffectItem& item);
  void redoText(const Effect::EffectItem& item);
  static bool isEffectItemUndoGroup(const UndoGroup& group, const Effect::EffectItem& item);

  // The current scene's history, set by the edit service.
  UndoHistory* history = nullptr;
  std::vector<std::unique_ptr<UndoItem>> pending;
  // Unsaved work: set by every committed change, undo and redo; cleared by
  // a save to the project's own file, a reset or a load.
  bool modified = false;
  bool recording = false;
  std::int32_t undoMax = 100;

 private:
  template <typename U, typename T>
  void pushStored(const std::shared_ptr<T>& target);
  // The waiting steps and gesture ends of the edit service, run now.
  static void settle();
  // Runs one group's items inside an update section that does not record.
  void applyGroup(UndoGroup& group, bool redo, bool text);

  // The gesture's group while a section records its own.
  std::optional<UndoGroup> setAside_;
  System::Config config_{"Undo"};
  System::Config::Int undoMaxKey_{config_, "UndoMax", &undoMax};
  std::optional<System::Config::Saver> saver_;
};

// Mix-in of the controls that record undo items.
class UndoInstance {
 public:
  UndoInstance() : undoService(UndoService::Get()) {}

 protected:
  UndoService* undoService;
};

}  // namespace Undo
