#pragma once
// The item rows of the object settings window: the base every row derives
// from, and the protocol by which a row writes a change back into the edit
// data. A row never keeps a value of its own; it reads its item and writes
// it inside an update section of the edit service, recording undo before
// the change, and the same change lands in the item at the same place of
// the effects of the other selected objects ("linked" effects).
//
// A single change is one undo group (openChange with record = true). A
// gesture (a slider drag, typing in a value box) records its undo once at
// the start (beginGesture), writes each step without undo and commits at
// the end (endGesture), so the whole gesture is one undo step. A step of a
// gesture does not wait for the frames being drawn (queueChange): it is
// written once the data is free, a later step of the same control taking
// the place of one not yet written, and the gesture's end writes what
// still waits before the undo step closes.
//
// Rows are built by their items (Effect::EffectItem::createControl through
// the factory the window installs) and live as long as their panel.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "control/edit_control.h"
#include "control/simple_controls.h"
#include "control/text_button.h"
#include "edit/edit_service.h"
#include "effect/effect_base.h"
#include "effect/effect_item.h"
#include "system/event_service.h"
#include "window/window_control.h"

namespace Undo {
class UndoService;
}

namespace Component {

class SettingComponent;

class EffectItemBaseControl : public Edit::EditInstance,
                              public Event::EventInstance,
                              public Window::WindowControlRenderTarget {
 public:
  // height: the row pitch (SettingItemHeight + 2), four of them for texts.
  EffectItemBaseControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                        std::int32_t height);
  ~EffectItemBaseControl() override;

  virtual Effect::EffectItem* getItem() { return nullptr; }
  // A file dropped on the panel; rows without a file throw "not implement.".
  virtual void updateFile(const std::wstring& path);
  // The window's current section changed.
  virtual void onSectionChanged() {}
  // Reload the shown value from the item.
  virtual void updateValue() {}
  // Shows the value of a copy of the item that a step not yet written
  // changed, and repaints; updateValue shows the item's own again. Rows
  // whose values a drag does not move keep theirs.
  virtual void showPendingValue(const Effect::EffectItem& /*copy*/) {}
  // Follows the item's enabled state, which its effect's updateItemState
  // sets: the row and every control in it take input, or none and draw
  // greyed (until a rebuild drops a number or check row). The panel calls
  // it on the rows it builds and refreshes.
  void applyItemState();

  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseEnter() override { paintHover(); }
  void procMouseLeave() override { paintHover(); }
  void procMouseHover() override;
  void procPaint() override;
  void procMove() override;
  // The anchored rectangle narrowed to the row's part of the panel width.
  void updatePosition() override;

  // The effects of the other selected objects standing where this row's
  // effect stands in the shown object's chain, with the same name.
  std::vector<std::shared_ptr<Effect::EffectBase>> getLinkedEffects() const;
  // Hovering sends the effect event 100 (its file path as a tooltip).
  void enablePathTooltip();

  // The write-back protocol. The section refreshes the time-control window
  // and tells the object listeners about the shown object; with record it
  // is its own undo step holding the row's effect as it is now.
  Edit::UpdateSection openChange(bool record);
  // The item changed: the effect hears code 1 when the item asks for it.
  void notifyChanged(Edit::UpdateSection& section, Effect::EffectItem& item);
  // Runs write on the item at the row item's position in every linked
  // effect that has an item of the same type code, name and class; records
  // their undo first when the section records.
  template <typename Item>
  void writeLinked(Edit::UpdateSection& section, Effect::EffectItem& item, const std::function<void(Item&)>& write);
  // A step of a gesture, written as in a section of openChange(false)
  // through Edit::EditService::queueUpdate, keyed by the item and the index
  // of its value. The step may run once the row has gone: edit reaches no
  // row, only what it holds (the row's effect, and so the item, is kept).
  void queueChange(const Effect::EffectItem& item, std::int32_t index,
                   std::function<void(Edit::UpdateSection&)> edit);
  // Undo of the row's effect and of the linked effects for a gesture.
  void beginGesture();
  void endGesture();
  // Records an effect's values for undo.
  void pushUndo(const std::shared_ptr<Effect::EffectBase>& target);

  std::shared_ptr<Effect::EffectBase>& effect;
  SettingComponent* window;
  Undo::UndoService* undoService;
  std::int32_t headerWidth;
  std::int32_t marginWidth;
  Window::WindowControlContainer children;
  Control::LayoutControl valueArea;
  float startFraction = 0.0f;
  float endFraction = 1.0f;
  std::function<void()> pressHandler;
  std::function<void()> hoverHandler;

 protected:
  void paintBackground();
  void paintHover();
  // The item's position in its effect and the linked items that match it.
  std::vector<std::pair<std::shared_ptr<Effect::EffectBase>, Effect::EffectItem*>> linkedItems(
      const Effect::EffectItem& item) const;
};

template <typename Item>
void EffectItemBaseControl::writeLinked(Edit::UpdateSection& section, Effect::EffectItem& item,
                                        const std::function<void(Item&)>& write) {
  if (section.getScene().selection.objects.empty()) return;
  for (auto& [linked, other] : linkedItems(item)) {
    auto* typed = dynamic_cast<Item*>(other);
    if (typed == nullptr || typeid(*other) != typeid(item)) continue;
    if (section.isRecordingUndo()) pushUndo(linked);
    write(*typed);
  }
}

// The typed base: the item the row edits.
template <typename Item>
class EffectItemControl : public EffectItemBaseControl {
 public:
  EffectItemControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                    Effect::EffectItem& item, std::int32_t height)
      : EffectItemBaseControl(container, effect, height), item(&item.to<Item>()) {}
  Effect::EffectItem* getItem() override { return item; }

  Item* item;
};

// The common row pitch: SettingItemHeight + 2.
std::int32_t rowHeight();
// Joins an edit box to the Tab order of the panel being built.
void joinFocusGroup(Control::EditFocusGroup& box);
// Gives a name button an icon whose press runs the action; hovering shows
// the tooltip. No bitmap removes the icon.
void setIconAction(Control::TextIconButtonControl& button, Platform::D2d::Bitmap* bitmap, std::wstring tooltip,
                   std::function<void()> action);
// Effect names, item names and choices through the Effect table.
std::wstring translateEffect(const std::wstring& text);

}  // namespace Component
