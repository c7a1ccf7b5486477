#pragma once
// The timeline's zoom gauge: a row of segments, one per step between the
// timeline's zoom levels, lit up to the current level. A press or a drag
// across the row, or the wheel, asks the owner for another level through
// the change callback (which the owner must install); the owner sets the
// zoom and the lit count and repaints. User-interface thread only.
#include <array>
#include <cstdint>
#include <functional>

#include "edit/scene.h"
#include "window/window_control.h"

namespace Control {

class ZoomGaugeControl : public Window::WindowControlRenderTarget {
 public:
  // The timeline's zoom levels; 10000 is one pixel per frame.
  static constexpr const std::array<std::int32_t, 27>& kLevels = Edit::FrameZoom::kSteps;
  // The index of a level, or -1 when the value is none.
  static std::int32_t levelIndex(std::int32_t value) { return Edit::FrameZoom::stepIndex(value); }
  static bool isLevel(std::int32_t value) { return Edit::FrameZoom::isTableStep(value); }

  ZoomGaugeControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                   std::int32_t right, std::int32_t bottom);

  void procMove() override;
  void procPaint() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }
  void procCaptureLost() override { procPaint(); }
  void procMouseHover() override;

  // Normalised as the timeline's zoom; the callback runs when it would change.
  void request(std::int32_t zoomValue);

  Edit::FrameZoom zoom;
  std::int32_t segmentCount = 0;
  std::int32_t segmentWidth = 1;
  std::int32_t margin = 0;
  std::int32_t litCount = 0;
  std::function<void(ZoomGaugeControl&, std::int32_t)> onChange;

 private:
  void selectAt(std::int32_t x);
};

}  // namespace Control
