#pragma once
// The timeline's object area: the grid of layer rows and frame columns in
// which objects are hovered, focused, selected, moved, trimmed at either
// edge, divided at their section boundaries and created by dropping files;
// it also moves the current frame, spans a rubber band, pans with the right
// button, scrolls and zooms with the wheel, and opens the object menu.
//
// A press starts one gesture (the drag kinds below) that lasts until the
// press ends, Ctrl goes up or the framework cancels it. A gesture that
// changes objects records one snapshot per selected object when it starts
// and commits them when it ends, so a whole drag is one undo step; each
// step changes the objects inside its own update section. Edits are
// clamped, never refused. User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "component/timeline_view.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/object_list.h"
#include "media/render_target.h"
#include "system/event_service.h"
#include "undo/undo_service.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Component {

class EditComponent;

class EditLayerObjectControl : public Edit::EditInstance,
                               public Undo::UndoInstance,
                               public Event::EventInstance,
                               public Window::WindowControlRenderTarget,
                               public Edit::SelectControl {
 public:
  enum class Part : std::int32_t { Body = 0, Start = 1, End = 2, Boundary = 3 };
  enum class Drag : std::int32_t { None = 0, Move, StartEdge, EndEdge, Boundary, Frame, Band, Pan };

  struct Hover {
    std::shared_ptr<Edit::Object> object;
    Part part = Part::Body;
    std::int32_t boundary = -1;
  };

  EditLayerObjectControl(Window::WindowControlContainer& container, EditComponent& owner);

  // Input.
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t x, std::int32_t y) override;
  void procDragCancel() override;
  bool procDragKey(std::uint32_t key) override;
  void procKeyRelease() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procCaptureLost() override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  bool procDragOver(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  bool procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) override;
  void procDragLeave() override;
  void procMouseHover() override;
  void procPaint() override;

  // Edit::SelectControl: the Ctrl-release (or focus) watch.
  std::int32_t getReleaseWatch() const override;
  void armReleaseWatch(std::int32_t code) override;

  // Hit tests at a point of the area.
  std::shared_ptr<Edit::Object> findObjectAt(std::int32_t x, std::int32_t y) const;
  std::int32_t findSectionBoundary(const Edit::Object& object, std::int32_t x) const;
  Hover findHitPart(const std::shared_ptr<Edit::Object>& object, std::int32_t x) const;

  // Snapping: the nearest target strictly inside the distance (the
  // distance becomes target - frame); false when none.
  bool findSnapFrame(std::int32_t frame, std::int32_t& distance) const;
  void snapDrag(std::int32_t& delta) const;

  void selectObjectsAfterCurrentFrame();
  void selectObjectsBeforeCurrentFrame();
  void selectAllObjects();

  // The menu a right click at (x, y) opens.
  void fillContextMenu(Window::MenuBuilder& menu, std::int32_t x, std::int32_t y);

  // Drawing.
  void paintRow(std::int32_t layer);
  void drawGuideLine(std::int32_t frame);
  void drawPlayerCursor();
  void eraseOverlay();

  // Ends the gesture; with clear the selection goes too.
  void finishDrag(bool clear);
  void clearHover();

  EditComponent& owner;
  // Where the pointer is while it is over the area, for a paste that names
  // no place.
  std::optional<Edit::TimelinePointer> pointer;
  Hover hover;
  std::shared_ptr<Edit::Object> focus;

  // The gesture.
  Drag drag = Drag::None;
  std::int32_t subMode = 0;
  std::int32_t pressFirstLayer = 0;
  std::int32_t pressFirstFrame = 0;
  std::int32_t pressLayer = 0;
  std::int32_t pressFrame = 0;
  std::int32_t dragLayer = 0;
  std::int32_t dragFrame = 0;
  Edit::ObjectListRange range;
  std::vector<std::int32_t> savedFrames;
  bool dragMoved = false;

  // The rubber band: press point and the normalised rectangle.
  std::int32_t bandX = 0, bandY = 0;
  std::int32_t bandLeft = 0, bandTop = 0, bandRight = 0, bandBottom = 0;
  std::int32_t bandWidth = 0, bandHeight = 0;

  Media::WindowTemporaryImage overlay;
  bool overlaySaved = false;

 private:
  TimelineView view() const;
  Edit::Scene& scene() const;
  void setHover(const Hover& next);
  void repaintObjectRow(const std::shared_ptr<Edit::Object>& object);
  void armWatchIfNone();

  // Presses.
  void pressOnObject(const std::shared_ptr<Edit::Object>& object, std::int32_t x, std::int32_t y);
  void pressOnSpace(std::int32_t x, std::int32_t y);
  void ctrlDoubleClick(const std::shared_ptr<Edit::Object>& object, Part part);
  void prepareEdgeSelection(const std::shared_ptr<Edit::Object>& object, Part part);
  void bandStep(std::int32_t x, std::int32_t y);
  void panStep(std::int32_t dx, std::int32_t dy);

  // Dragging (layer_object_drag.cpp).
  void beginObjectDrag(Drag kind, std::int32_t x, std::int32_t y);
  void moveStep(std::int32_t x, std::int32_t y);
  void applyMove(std::int32_t dl, std::int32_t df);
  bool placeSelection(std::int32_t layerOffset, std::int32_t requested, std::int32_t& placed) const;
  void edgeStep(std::int32_t delta);
  std::int32_t changeStartEdge(std::int32_t delta);
  std::int32_t changeEndEdge(std::int32_t delta);
  std::int32_t changeBoundary(std::int32_t delta);
  void afterObjectChange(bool whole, std::int32_t oldLastFrame);
  void notifyEdges();
  void showTimeTip();

  // Drawing (layer_object_paint.cpp).
  void paintRowBody(Edit::Scene& scene, std::int32_t layer);
  void paintObjects(Edit::Scene& scene, const Edit::LayerObjectList& list, std::int32_t layer);
  void paintObject(Edit::Scene& scene, Edit::Object& object, std::int32_t x1, std::int32_t x2, bool hidden);
  bool paintWaveform(Edit::Scene& scene, Edit::Object& object, std::int32_t x1, std::int32_t x2, bool nameHidden);
  void paintFeedback(std::int32_t layer);
  void paintTempoGrid(Edit::Scene& scene);
  void paintBand();

  // The context menu's parts (layer_object_menu.cpp).
  void fillSpaceMenu(Window::MenuBuilder& menu, std::int32_t layer, std::int32_t frame);
  void fillObjectMenu(Window::MenuBuilder& menu, std::int32_t layer, std::int32_t frame, std::int32_t split,
                      const std::shared_ptr<Edit::Object>& hit, std::int32_t boundary);
};

}  // namespace Component
