#include "control/zoom_gauge.h"

#include <algorithm>

#include "control/widget_paint.h"
#include "window/tooltip.h"

namespace Control {

ZoomGaugeControl::ZoomGaugeControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                                   std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(container, left, top, right, bottom) {
  acceptsWheel = true;
  procMove();
}

void ZoomGaugeControl::procMove() {
  segmentCount = static_cast<std::int32_t>(kLevels.size()) - 1;
  const std::int32_t width = visibleRect.width;
  segmentWidth = width / segmentCount >= 2 ? width / segmentCount : 1;
  margin = (width - segmentCount * segmentWidth) / 2;
}

void ZoomGaugeControl::request(std::int32_t zoomValue) {
  Edit::FrameZoom wanted = zoom;
  wanted.set(zoomValue);
  if (wanted.value != zoom.value) onChange(*this, wanted.value);
}

void ZoomGaugeControl::selectAt(std::int32_t x) {
  const std::int32_t i = std::clamp((x - margin) / segmentWidth + 1, 0, segmentCount);
  request(kLevels[static_cast<std::size_t>(i)]);
}

void ZoomGaugeControl::procLButtonDown(std::int32_t x, std::int32_t) {
  if (mouseService != nullptr) mouseService->markPressed();
  selectAt(x);
}

void ZoomGaugeControl::procMouseMove(std::int32_t x, std::int32_t) {
  if (pressed) selectAt(x);
}

void ZoomGaugeControl::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  request(zoom.getSteppedZoom(delta > 0 ? 1 : -1).value);
}

void ZoomGaugeControl::procMouseHover() { Window::ToolTips::showAtCursor(L"レイヤー表示の拡大率を変更", -1); }

void ZoomGaugeControl::procPaint() {
  paintFrame(*this, [this] {
    fill(brush(WindowBrushSet::Background));
    D2d::Brush& lit = brush(hovered ? WindowBrushSet::ZoomGaugeHover : WindowBrushSet::ZoomGauge);
    D2d::Brush& off = brush(hovered ? WindowBrushSet::ZoomGaugeOffHover : WindowBrushSet::ZoomGaugeOff);
    const float bottom = static_cast<float>(visibleRect.height - 2);
    for (std::int32_t i = 0; i < segmentCount; ++i) {
      const float left = static_cast<float>(margin + i * segmentWidth);
      fillRectangle(left, 2, left + static_cast<float>(segmentWidth - 1), bottom, i < litCount ? lit : off);
    }
  });
}

}  // namespace Control
