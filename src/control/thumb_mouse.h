#pragma once
// The thumb of a range widget: an input target over the thumb, above its
// control, whose hover and press repaint the whole widget, and which starts
// a drag (cursor unchanged) from the value its widget had at the press.
#include <cstdint>

#include "window/window_control.h"

namespace Control {

class ThumbMouse : public Window::WindowMouse {
 public:
  explicit ThumbMouse(Window::WindowControl& widget) : WindowMouse(&rect, 300), owner(widget) {}
  void procMouseEnter() override { owner.procPaint(); }
  void procMouseLeave() override { owner.procPaint(); }
  void procCaptureLost() override { owner.procPaint(); }

  Window::Rect rect;
  Window::WindowControl& owner;
  std::int32_t dragStart = 0;

 protected:
  void beginDrag(std::int32_t x, std::int32_t y, std::int32_t startValue) {
    if (mouseService != nullptr) mouseService->beginDrag(x, y, mouseService->wantedCursor);
    dragStart = startValue;
    owner.procPaint();
  }
};

}  // namespace Control
