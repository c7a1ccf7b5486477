#pragma once
// The time-control curve editor: the curve of a number item's time-control
// movement as a chain of cubic Bezier segments through control points of
// the unit square (x the progress through the object, y the progress of
// the movement), each point with two mirrored handles. The user drags the
// points and handles, adds and deletes points, copies and pastes curves and
// presses on empty space to move the current frame. Every change is written
// into the item inside an update section, a drag's steps once the frame
// being drawn lets the data go (Edit::EditService::queueUpdate); a drag is
// one undo step.
//
// The stored form of a curve: empty (straight), 4 values (the handles of
// one segment from (0, 0) to (1, 1)) or 4 values (x, y, handle x, handle y)
// per point. User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "effect/number_item.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Component {

class EffectTimeSettingComponent;

class EffectTimeSettingControl : public Window::WindowControlRenderTarget, public Edit::EditInstance {
 public:
  struct ControlAnchor {
    double x = 0, y = 0, handleX = 0, handleY = 0;
    bool operator==(const ControlAnchor&) const = default;
  };
  enum Part : std::int32_t { None = 0, EndPoint = 1, MiddlePoint = 2, LeftHandle = 3, RightHandle = 4 };

  EffectTimeSettingControl(EffectTimeSettingComponent& window, Window::WindowControlContainer& container);

  bool setTarget(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                 Effect::EffectItemNumber* item);
  bool clearTarget();
  bool hasTarget() const { return item != nullptr; }
  // Loads the anchors from a stored curve (malformed: the straight pair).
  void loadControlAnchors(const std::vector<double>& values);
  std::vector<double> getControlPoints() const;
  // One undo step: the anchors and the item's curve become the values.
  void setControlPoints(const std::vector<double>& values);
  void setFramePosition(std::int32_t frame);

  // Editing, in control pixels.
  void hitTest(std::int32_t x, std::int32_t y, Part& part, std::int32_t& index) const;
  // Moves the part that a press started on by (dx, dy) pixels from the press.
  void dragPart(std::int32_t dx, std::int32_t dy, bool shift);
  void endDrag();
  void addControlPoint(double x, double y);
  void deleteControlPoint(std::int32_t index);
  void copy() { clipboard = getControlPoints(); }
  void paste() { setControlPoints(clipboard); }
  // The frame of the target object at a control x.
  std::int32_t frameAt(std::int32_t x) const;
  void addMenuItems(Window::MenuBuilder& menu, std::int32_t x, std::int32_t y);

  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procCaptureLost() override { endDrag(); }
  void procKeyRelease() override { endDrag(); }
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procPaint() override;
  void procMove() override;

  EffectTimeSettingComponent& window;
  Part hoverPart = None;
  std::int32_t hoverIndex = -1;
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<Effect::EffectBase> effect;
  Effect::EffectItemNumber* item = nullptr;
  std::int32_t plotWidth = 0;
  std::int32_t plotHeight = 0;
  Part dragKind = None;
  std::int32_t dragIndex = -1;
  ControlAnchor dragStart;
  bool seeking = false;
  float marker = -1;
  std::vector<ControlAnchor> anchors;
  std::vector<double> clipboard;

 private:
  void snapPoint(ControlAnchor& anchor) const;
  void constrain(ControlAnchor& anchor, std::size_t index) const;
  // The undoable write of the current anchors (or of given values).
  void writeUndoable(const std::vector<double>* values);
  void paintAnchor(const ControlAnchor& anchor, bool left, bool right, Part highlight);
  std::vector<double> pointPositions() const;
  std::int32_t pressX_ = 0;
};

// The y of a curve in stored form at progress x (for tests and drawing).
double evaluateTimeCurve(const std::vector<EffectTimeSettingControl::ControlAnchor>& anchors, double x);

}  // namespace Component
