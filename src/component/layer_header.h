#pragma once
// The column left of the timeline's object area: one header per visible
// layer row with its name, hidden and locked state. A click hides or shows
// the layer (with Ctrl it selects the layer's objects), a drag reorders
// layers, the menu locks, renames, solos, inserts and deletes them. Every
// change edits the scene's layer records in an update section with undo; a
// whole reorder drag is one undo step. User-interface thread only.
#include <cstdint>
#include <functional>

#include "edit/edit_service.h"
#include "system/event_service.h"
#include "undo/undo_service.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Component {

class EditComponent;

class EditLayerHeaderControl : public Edit::EditInstance,
                               public Event::EventInstance,
                               public Undo::UndoInstance,
                               public Window::WindowControlRenderTarget {
 public:
  EditLayerHeaderControl(Window::WindowControlContainer& container, EditComponent& owner);

  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t x, std::int32_t y) override;
  void procKeyRelease() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procLButtonUp(std::int32_t x, std::int32_t y) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procCaptureLost() override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procPaint() override;

  void paintHeaderRow(std::int32_t layer);
  void fillContextMenu(Window::MenuBuilder& menu, std::int32_t layer);

  // The layer commands; each is one undo step.
  void toggleLayerHide(std::int32_t layer);
  void toggleLayerLock(std::int32_t layer);
  void renameLayer(std::int32_t layer);
  void soloLayer(std::int32_t layer);
  void insertLayer(std::int32_t layer);
  void deleteLayer(std::int32_t layer);

  EditComponent& owner;
  std::int32_t hoverLayer = -1;
  // Repaints one layer's row here and in the object area.
  std::function<void(std::int32_t)> repaintRow;
  bool reordering = false;

 private:
  void setHoverLayer(std::int32_t layer);
  void paintHeaderBody(std::int32_t layer);
  // Opens the section of a layer command (records undo; the layer record
  // exists afterwards).
  Edit::UpdateSection beginLayerCommand(std::int32_t layer, const char* place);
};

}  // namespace Component
