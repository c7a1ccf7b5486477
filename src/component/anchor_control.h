#pragma once
// The anchor layer of the preview canvas: it holds the anchors of the frame
// on screen, places them in canvas pixels, finds the one under the pointer,
// shows its tooltip, draws them over the frame and turns presses and drags
// into events for the effects that made them. A drag step is written in an
// update section once the frame being drawn lets the data go, taking the
// drag to where the hand is then (a later step replaces one still waiting),
// while the dragged anchors and the settings rows follow the hand at once
// (AnchorDrag); the drag's end does not wait for the frame, which gives way
// to its last step, and a whole drag is one undo step.
//
// The canvas that derives from it sets the frame rectangle and paints the
// frame first. User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "component/anchor_drag.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "effect/anchor_list.h"
#include "window/window_control.h"

namespace Anchor {

class AnchorControl : public Window::WindowControlRenderTarget, public AnchorCanvas, public Edit::SelectControl {
 public:
  enum class DragState : std::int32_t { None = 0, Left = 1, Right = 2 };
  // What the object settings window shows: its current section index and
  // its "SectionViewMode" (-1 and 0 while there is none).
  struct SectionView {
    std::int32_t index = -1;
    std::int32_t viewMode = 0;
  };

  // Placed inside the canvas that paints the frame under it.
  AnchorControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);
  ~AnchorControl() override;

  // Screen points, the interactive and snap lists, and the hovered anchor
  // found again in the new items.
  void layoutAnchors();
  AnchorItem* findAnchorAt(std::int32_t x, std::int32_t y);
  // The first interactive item of the whole-canvas kind.
  AnchorItem* findCanvasAnchor();
  enum class Button { Left, Right };
  void beginAnchorDrag(std::int32_t x, std::int32_t y, Button button, AnchorItem* item);
  void moveAnchorDrag(std::int32_t x, std::int32_t y);
  void endAnchorDrag();
  // True when the hovered anchor changed.
  bool setHoverAnchor(AnchorItem* item);
  void clearHoverAnchor() { setHoverAnchor(nullptr); }
  AnchorItem* getHoverAnchor() const { return hovered_; }
  bool isSelectedObjectAnchor(const AnchorItem& item) const;
  DragState getDragState() const { return dragState_; }

  // Drawing (over the frame, inside the caller's scope).
  void drawAnchors();
  std::size_t getAnchorBrush(const AnchorItem& item) const;
  void drawAnchorShape(const AnchorItem& item, Platform::D2d::Brush& brush, float width,
                       const Platform::D2d::StrokeStyle* stroke, bool hovered);

  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t x, std::int32_t y) override;
  bool procDragKey(std::uint32_t key) override;
  void procKeyRelease() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procLButtonUp(std::int32_t x, std::int32_t y) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procRButtonUp(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procCaptureLost() override;
  void procMouseHover() override;
  // The mouse service's default cursor, shown when the message ends.
  void resetCursor() override;

  // Edit::SelectControl: the key-release watch of the mouse service.
  std::int32_t getReleaseWatch() const override;
  void armReleaseWatch(std::int32_t code) override;

  // Read for the anchor colours of the current section; the object settings
  // window installs it.
  std::function<SectionView()> sectionView;
  // Repaints the canvas after a hover change.
  std::function<void()> repaint;

 protected:
  Edit::EditService* editService;

 private:
  void sendEvent(AnchorEvent& event, std::uint32_t keys);
  // A drag of the events starts: its steps, and the canvas following it.
  void startDrag(std::vector<AnchorEvent> events, DragState state);
  // A step not yet written shows where the hand is on the canvas and in
  // the settings rows.
  void showAhead();
  void openUndo();
  void saveForUndo(const AnchorItem& item);
  void beginLeftDrag(AnchorItem& item);
  std::wstring tooltipText(const AnchorItem& item) const;
  std::uint32_t modifiers() const;
  void drawItem(const AnchorItem& item, std::size_t brush, float width, bool dashed, bool hovered);

  AnchorItem* hovered_ = nullptr;
  std::shared_ptr<Effect::EffectBase> hoveredEffect_;
  std::int32_t hoveredId_ = 0;
  std::uint32_t hoveredFlags_ = 0;
  std::vector<AnchorItem*> interactive_;
  DragState dragState_ = DragState::None;
  std::shared_ptr<AnchorDrag> drag_;
  // The drag the canvas shows ahead of its frame: the one under way, or
  // one let go until a frame drawn after its last step comes.
  std::shared_ptr<AnchorDrag> ahead_;
  // A drag step still waiting when the control goes finds it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::int32_t lastX_ = 0, lastY_ = 0;
  std::shared_ptr<Platform::D2d::StrokeStyle> dashed_;
};

}  // namespace Anchor
