#pragma once
// The scroll bar: a range [minimum, maximum] with a visible window [start,
// end] inside it, drawn as a thumb on a track between two auto-repeat
// arrow buttons. The bar never moves itself: arrows, wheel, track presses
// and thumb drags only ask the owner through the change callback with the
// wanted window start (kept inside the range), and the owner writes the
// state back with setPosition, so a refused request changes nothing.
//
// The edit control's bar follows the edit's text and scroll offset.
// User-interface thread only.
#include <cstdint>
#include <functional>

#include "control/button_control.h"
#include "control/thumb_mouse.h"
#include "window/window_control.h"

namespace Control {

class EditControl;

class ScrollBarControl : public Window::WindowControlRenderTarget {
 public:
  // A vertical bar whose bottom follows the container's bottom edge.
  ScrollBarControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                   std::int32_t width);
  // Vertical when bottom <= 0; else horizontal when right <= 0; with both
  // positive vertical when right < bottom, and the arrows get no icon.
  ScrollBarControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom);

  // Clamps the window into the range and places the thumb; no repaint, no callback.
  void setPosition(std::int32_t start, std::int32_t end);
  // Centres the window on the fraction r of the range, when the range is wider.
  void setPositionRatio(float r);
  // Asks the owner for a window start, clamped so that the window fits.
  void requestPosition(std::int32_t start);

  void procMove() override;
  void procPaint() override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void setEnabled(bool on) override;

  std::int32_t minimum = 0, maximum = 0;
  std::int32_t windowStart = 0, windowEnd = 0;
  std::int32_t step = 1;
  bool vertical = true;
  std::int32_t arrowSize = 0;
  std::int32_t trackLength = 0;
  float startFraction = 0.0f, endFraction = 1.0f;
  float thumbStart = 0.0f, thumbEnd = 0.0f;
  std::function<void(ScrollBarControl&, std::int32_t)> onChange = [](ScrollBarControl&, std::int32_t) {};

 private:
  class BarMouse : public ThumbMouse {
   public:
    explicit BarMouse(ScrollBarControl& owner) : ThumbMouse(owner), bar(owner) {}
    void procLButtonDown(std::int32_t x, std::int32_t y) override;
    void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
    ScrollBarControl& bar;
  };

  void build(bool icons);
  void placeThumb();
  std::int32_t thickness() const { return vertical ? visibleRect.width : visibleRect.height; }
  std::int32_t length() const { return vertical ? visibleRect.height : visibleRect.width; }

  Window::WindowControlContainer children_;
  RepeatClickButtonControl back_;
  RepeatClickButtonControl forward_;
  BarMouse thumb_;
};

// The bar of an edit control: its range is the edit's scroll range and its
// window the edit's view; moving it scrolls the edit.
class EditScrollBarControl : public ScrollBarControl {
 public:
  EditScrollBarControl(Window::WindowControl& parent, EditControl& edit, std::int32_t left, std::int32_t top,
                       std::int32_t right, std::int32_t bottom);
  ~EditScrollBarControl() override;
  // Range and window from the edit (the current window first re-applied
  // under the new range), then a repaint.
  void updateRange();

  EditControl& edit;
};

}  // namespace Control
