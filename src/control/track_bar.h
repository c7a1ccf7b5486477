#pragma once
// The seek bar: a value on a horizontal groove between 0 and a length
// (either sign), with a highlighted range band and a selection band. A
// press jumps towards the pointer and goes on as a drag of the thumb. Like
// the scroll bar it only asks its owner (changeValue through the change
// callback, which the owner must install) and shows what the owner sets.
// Geometry follows the visible size. User-interface thread only.
#include <cstdint>
#include <functional>

#include "control/thumb_mouse.h"
#include "window/window_control.h"

namespace Control {

class TrackBarControl : public Window::WindowControlRenderTarget {
 public:
  TrackBarControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom);

  // The range becomes [min(n, 0), max(n, 0)]; value and bands are clamped again.
  void setLength(std::int32_t n);
  void setRange(std::int32_t start, std::int32_t end);
  void setSelectRange(std::int32_t start, std::int32_t end);
  void setValue(std::int32_t v);
  // Asks the owner for a value (clamped) when it differs.
  void changeValue(std::int32_t v);

  void procMove() override { updateGeometry(); }
  void procPaint() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;

  struct Band {
    std::int32_t start = 0, end = 0;
    float startX = 0, endX = 0;
  };

  std::int32_t minimum = 0, maximum = 0;
  std::int32_t value = 0;
  Band range, select;
  std::int32_t usableWidth = 0;
  float thumbRadius = 3;
  float markerSize = 0;
  float valueFraction = 0;
  float valueX = 0;
  std::function<void(TrackBarControl&, std::int32_t)> onChange;

 private:
  class BarMouse : public ThumbMouse {
   public:
    explicit BarMouse(TrackBarControl& owner) : ThumbMouse(owner), bar(owner) {}
    void procLButtonDown(std::int32_t x, std::int32_t y) override;
    void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
    TrackBarControl& bar;
  };

  float fraction(std::int32_t x) const;
  void setBand(Band& band, std::int32_t start, std::int32_t end);
  void updateGeometry();
  void drawMarker(float x);

  BarMouse thumb_;
};

}  // namespace Control
