#include "control/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "control/edit_control.h"
#include "control/widget_paint.h"

namespace Control {
namespace {

const D2d::Point2F kUp[3] = {{0.2f, 0.7f}, {0.8f, 0.7f}, {0.5f, 0.25f}};
const D2d::Point2F kDown[3] = {{0.2f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.75f}};
const D2d::Point2F kLeft[3] = {{0.7f, 0.2f}, {0.7f, 0.8f}, {0.25f, 0.5f}};
const D2d::Point2F kRight[3] = {{0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f}};
const Media::Shape kUpShape{kUp}, kDownShape{kDown}, kLeftShape{kLeft}, kRightShape{kRight};

bool verticalFor(std::int32_t right, std::int32_t bottom) {
  if (bottom <= 0) return true;
  if (right <= 0) return false;
  return right < bottom;
}

}  // namespace

ScrollBarControl::ScrollBarControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                                   std::int32_t width)
    : WindowControlRenderTarget(container, left, top, width, 0),
      children_(&fullRect, &visibleRect, depth),
      back_(children_, 0, 0, 0, 0),
      forward_(children_, 0, 0, 0, 0),
      thumb_(*this) {
  build(true);
}

ScrollBarControl::ScrollBarControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top,
                                   std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(parent, left, top, right, bottom),
      vertical(verticalFor(right, bottom)),
      children_(&fullRect, &visibleRect, depth),
      back_(children_, 0, 0, 0, 0),
      forward_(children_, 0, 0, 0, 0),
      thumb_(*this) {
  build(bottom <= 0 || right <= 0);
}

void ScrollBarControl::build(bool icons) {
  acceptsWheel = true;
  if (icons) {
    back_.icon = vertical ? &kUpShape : &kLeftShape;
    forward_.icon = vertical ? &kDownShape : &kRightShape;
  }
  back_.onClick = [this](ButtonControl&) { requestPosition(windowStart - step); };
  forward_.onClick = [this](ButtonControl&) { requestPosition(windowStart + step); };
  procMove();
}

void ScrollBarControl::setPosition(std::int32_t start, std::int32_t end) {
  windowStart = std::clamp(start, minimum, std::max(minimum, maximum));
  windowEnd = std::clamp(end, windowStart, std::max(windowStart, maximum));
  const float span = static_cast<float>(maximum - minimum + 1);
  startFraction = static_cast<float>(windowStart - minimum) / span;
  endFraction = static_cast<float>(windowEnd - minimum + 1) / span;
  placeThumb();
}

void ScrollBarControl::setPositionRatio(float r) {
  const std::int32_t window = windowEnd - windowStart;
  if (maximum - minimum <= window) return;
  std::int32_t s = minimum + static_cast<std::int32_t>(
                                 std::lroundf(static_cast<float>(maximum - minimum + 1) * r - static_cast<float>(window) * 0.5f));
  if (s + window > maximum) s = maximum - window;
  s = std::max(s, minimum);
  setPosition(s, s + window);
}

void ScrollBarControl::requestPosition(std::int32_t start) {
  const std::int32_t upper = maximum - (windowEnd - windowStart);
  if (start > upper)
    start = upper;
  else if (start < minimum)
    start = minimum;
  if (start != windowStart) onChange(*this, start);
}

void ScrollBarControl::setEnabled(bool on) {
  enabled = on;
  back_.setEnabled(on);
  forward_.setEnabled(on);
  thumb_.enabled = on;
}

void ScrollBarControl::procMove() {
  const std::int32_t t = thickness(), half = length() / 2;
  arrowSize = t;
  if (t >= half - 3) arrowSize = half < 3 ? 0 : half - 3;
  trackLength = std::max(0, length() - 2 * arrowSize);
  const std::int32_t a = arrowSize;
  if (vertical) {
    back_.anchorLeft = 0, back_.anchorTop = 0, back_.anchorRight = 0, back_.anchorBottom = a;
    forward_.anchorLeft = 0, forward_.anchorTop = -a, forward_.anchorRight = 0, forward_.anchorBottom = 0;
  } else {
    back_.anchorLeft = 0, back_.anchorTop = 0, back_.anchorRight = a, back_.anchorBottom = 0;
    forward_.anchorLeft = -a, forward_.anchorTop = 0, forward_.anchorRight = 0, forward_.anchorBottom = 0;
  }
  // An anchor of 0 would mean the whole bar: no arrows then.
  back_.visible = forward_.visible = a > 0;
  placeThumb();
  children_.updateLayout();
}

void ScrollBarControl::placeThumb() {
  thumbStart = static_cast<float>(trackLength) * startFraction - 3;
  thumbEnd = static_cast<float>(trackLength) * endFraction + 3;
  const std::int32_t along = static_cast<std::int32_t>(std::lroundf(thumbStart));
  const std::int32_t extent = static_cast<std::int32_t>(std::lroundf(thumbEnd - thumbStart)) + 1;
  if (vertical)
    thumb_.rect = {visibleRect.x, visibleRect.y + arrowSize + along, visibleRect.width, extent};
  else
    thumb_.rect = {visibleRect.x + arrowSize + along, visibleRect.y, extent, visibleRect.height};
}

void ScrollBarControl::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  requestPosition(delta > 0 ? windowStart - step : windowStart + step);
}

void ScrollBarControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  const std::int32_t along = (vertical ? y : x) - arrowSize;
  const std::int32_t centre = static_cast<std::int32_t>((thumbStart + thumbEnd) * 0.5f);
  requestPosition(along < centre ? 2 * windowStart - windowEnd : windowEnd);
}

void ScrollBarControl::procPaint() {
  if (!isDrawable()) return;
  DrawScope scope = visibleScope();
  fill(brush(WindowBrushSet::Background));
  back_.procPaint();
  forward_.procPaint();
  const std::int32_t t = thickness();
  const float g = std::max(0.5f, 0.2f * static_cast<float>(t));
  const float across = static_cast<float>(t) - g;
  D2d::Brush& colour = brush(stateColor(thumb_));
  if (vertical) {
    DrawScope track(*this, 0, arrowSize, t, arrowSize + trackLength, false);
    fillRectangle(g, thumbStart, across, thumbEnd, colour);
  } else {
    DrawScope track(*this, arrowSize, 0, arrowSize + trackLength, t, false);
    fillRectangle(thumbStart, g, thumbEnd, across, colour);
  }
}

void ScrollBarControl::BarMouse::procLButtonDown(std::int32_t x, std::int32_t y) {
  beginDrag(x, y, bar.windowStart);
}

void ScrollBarControl::BarMouse::procMouseDrag(std::int32_t dx, std::int32_t dy) {
  if (bar.trackLength <= 0) return;
  const float d = static_cast<float>(bar.vertical ? dy : dx);
  bar.requestPosition(dragStart + static_cast<std::int32_t>(static_cast<float>(bar.maximum - bar.minimum) * d /
                                                            static_cast<float>(bar.trackLength)));
}

EditScrollBarControl::EditScrollBarControl(Window::WindowControl& parent, EditControl& bound, std::int32_t left,
                                           std::int32_t top, std::int32_t right, std::int32_t bottom)
    : ScrollBarControl(parent, left, top, right, bottom), edit(bound) {
  edit.scrollBar = this;
  edit.onScroll = [this](EditControl&) { updateRange(); };
  onChange = [this](ScrollBarControl&, std::int32_t position) {
    edit.scrollY = position;
    edit.procPaint();
    updateRange();
  };
  updateRange();
}

EditScrollBarControl::~EditScrollBarControl() {
  if (edit.scrollBar == this) {
    edit.scrollBar = nullptr;
    edit.onScroll = nullptr;
  }
}

void EditScrollBarControl::updateRange() {
  const std::int32_t view = edit.innerHeight();
  minimum = 0;
  maximum = edit.scrollRangeMax();
  setPosition(windowStart, windowEnd);
  setPosition(edit.scrollY, edit.scrollY + view);
  procPaint();
}

}  // namespace Control
