#include "control/track_bar.h"

#include <algorithm>
#include <cmath>

#include "control/widget_paint.h"

namespace Control {

TrackBarControl::TrackBarControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                                 std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(container, left, top, right, bottom), thumb_(*this) {
  updateGeometry();
}

float TrackBarControl::fraction(std::int32_t x) const {
  return static_cast<float>(x - minimum) / static_cast<float>(maximum - minimum + 1);
}

void TrackBarControl::setBand(Band& band, std::int32_t start, std::int32_t end) {
  band.start = std::clamp(start, minimum, maximum);
  band.end = std::clamp(end, band.start, maximum);
}

void TrackBarControl::setLength(std::int32_t n) {
  minimum = std::min(n, 0);
  maximum = std::max(n, 0);
  value = std::clamp(value, minimum, maximum);
  setBand(range, range.start, range.end);
  setBand(select, select.start, select.end);
  updateGeometry();
}

void TrackBarControl::setRange(std::int32_t start, std::int32_t end) {
  setBand(range, start, end);
  updateGeometry();
}

void TrackBarControl::setSelectRange(std::int32_t start, std::int32_t end) {
  setBand(select, start, end);
  updateGeometry();
}

void TrackBarControl::setValue(std::int32_t v) {
  value = std::clamp(v, minimum, maximum);
  updateGeometry();
}

void TrackBarControl::changeValue(std::int32_t v) {
  v = std::clamp(v, minimum, maximum);
  if (v != value) onChange(*this, v);
}

void TrackBarControl::updateGeometry() {
  const float h = static_cast<float>(visibleRect.height);
  markerSize = 0.125f * h;
  thumbRadius = std::max(3.0f, 0.2f * (h - 2 * markerSize));
  const std::int32_t thumbWidth = static_cast<std::int32_t>(std::lroundf(2 * thumbRadius));
  usableWidth = visibleRect.width - thumbWidth;
  const float usable = static_cast<float>(usableWidth);
  valueFraction = fraction(value);
  valueX = usable * valueFraction;
  for (Band* band : {&range, &select}) {
    band->startX = usable * fraction(band->start) + thumbRadius;
    band->endX = usable * fraction(band->end) + thumbRadius;
  }
  thumb_.rect = {visibleRect.x + static_cast<std::int32_t>(std::lroundf(valueX)), visibleRect.y, thumbWidth,
                 visibleRect.height};
}

void TrackBarControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  if (usableWidth > 0)
    changeValue(minimum + static_cast<std::int32_t>(static_cast<float>(maximum - minimum) *
                                                    (static_cast<float>(x) - thumbRadius) /
                                                    static_cast<float>(usableWidth)));
  // The same press goes on as a drag of the thumb.
  if (mouseService == nullptr || mouseService->captured != this) return;
  mouseService->captured = &thumb_;
  thumb_.procLButtonDown(x + visibleRect.x - thumb_.rect.x, y + visibleRect.y - thumb_.rect.y);
}

void TrackBarControl::BarMouse::procLButtonDown(std::int32_t x, std::int32_t y) {
  beginDrag(x, y, bar.value);
}

void TrackBarControl::BarMouse::procMouseDrag(std::int32_t dx, std::int32_t) {
  if (bar.usableWidth <= 0) return;
  bar.changeValue(dragStart + static_cast<std::int32_t>(static_cast<float>(bar.maximum - bar.minimum) *
                                                        static_cast<float>(dx) /
                                                        static_cast<float>(bar.usableWidth)));
}

void TrackBarControl::drawMarker(float x) {
  const float h = static_cast<float>(visibleRect.height), m = markerSize;
  D2d::Brush& colour = brush(WindowBrushSet::ButtonBodyDisable);
  fillRectangle(x - 0.5f, 0, x + 0.5f, h, colour);
  if (m <= 1) return;
  const D2d::Point2F top[3] = {{x - m, 0}, {x + m, 0}, {x, m}};
  const D2d::Point2F bottom[3] = {{x - m, h}, {x + m, h}, {x, h - m}};
  fillPath(top, colour);
  fillPath(bottom, colour);
}

void TrackBarControl::procPaint() {
  if (!isDrawable()) return;
  DrawScope scope = visibleScope();
  const float h = static_cast<float>(visibleRect.height), w = static_cast<float>(visibleRect.width);
  const float r = thumbRadius, m = markerSize;
  fill(brush(WindowBrushSet::Background));
  if (range.end != range.start) {
    fillRectangle(range.startX, 1, range.endX, h - 1, brush(WindowBrushSet::TrackBarRange));
    drawMarker(range.startX);
    drawMarker(range.endX);
  }
  fillRectangle(r, (h - r) / 2, w - r, (r + h) / 2, brush(WindowBrushSet::ButtonBodyDisable));
  if (select.end != select.start)
    fillRectangle(select.startX, (h - r) / 2, select.endX, (r + h) / 2, brush(WindowBrushSet::FrameRangeSelect));
  fillRectangle(valueX, m - 1, valueX + 2 * r, h - m + 1, brush(stateColor(thumb_)));
}

}  // namespace Control
