#include "component/time_curve.h"

#include <algorithm>
#include <cmath>

#include "component/time_setting.h"
#include "control/widget_paint.h"
#include "effect/movement.h"
#include "platform/ui/input.h"
#include "system/curve.h"
#include "undo/undo_service.h"
#include "window/menu.h"

namespace Component {
namespace {

using Anchor = EffectTimeSettingControl::ControlAnchor;
using Control::WindowBrushSet;
constexpr double kGap = 0.0000001;
constexpr std::int32_t kMargin = 10;

std::vector<Anchor> defaultPair() { return {{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}}; }

double cubic(double a, double b, double c, double d, double t) {
  const double s = 1 - t;
  return s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d;
}

// Shapes relative to the target's origin.
void line(Media::RenderTarget& t, float x0, float y0, float x1, float y1, Platform::D2d::Brush& brush, float width) {
  const float ox = static_cast<float>(t.origin.x), oy = static_cast<float>(t.origin.y);
  t.target->drawLine({ox + x0, oy + y0}, {ox + x1, oy + y1}, brush, width, nullptr);
}

std::vector<Platform::D2d::Point2F> ring(float x, float y, float r) {
  std::vector<Platform::D2d::Point2F> points;
  for (int i = 0; i < 16; ++i) {
    const double a = i * 3.14159265358979 / 8;
    points.push_back({x + r * static_cast<float>(std::cos(a)), y + r * static_cast<float>(std::sin(a))});
  }
  return points;
}

void circle(Media::RenderTarget& t, float x, float y, float r, Platform::D2d::Brush& brush, float width) {
  const auto points = ring(x, y, r);
  t.drawPath(points.data(), static_cast<std::uint32_t>(points.size()), brush, width, nullptr);
}

void disc(Media::RenderTarget& t, float x, float y, float r, Platform::D2d::Brush& brush) {
  // The inner square first, so the fan's seams blend into its own colour.
  const float inner = r * 0.7f;
  t.fillRectangle(x - inner, y - inner, x + inner, y + inner, brush);
  const auto points = ring(x, y, r);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Platform::D2d::Point2F fan[3] = {{x, y}, points[i], points[(i + 1) % points.size()]};
    t.fillPath(fan, brush);
  }
}

void markCurveChange(Edit::UpdateSection& section, const std::shared_ptr<Edit::Object>& object) {
  section.timeWindow = true;
  section.objectListeners = true;
  section.target = object;
}

Edit::UpdateSection openCurveSection(Edit::EditService& edit, const std::shared_ptr<Edit::Object>& object) {
  Edit::UpdateSection section = edit.beginUpdate();
  markCurveChange(section, object);
  return section;
}

}  // namespace

double evaluateTimeCurve(const std::vector<Anchor>& anchors, double t) {
  if (anchors.size() < 2) return t;
  std::size_t i = 0;
  while (i + 2 < anchors.size() && t > anchors[i + 1].x) ++i;
  const Anchor& a = anchors[i];
  const Anchor& b = anchors[i + 1];
  const double s =
      System::solveBezierParameter(a.x, a.x + a.handleX, b.x - b.handleX, b.x, t, 0.000001);
  return cubic(a.y, a.y + a.handleY, b.y - b.handleY, b.y, s);
}

EffectTimeSettingControl::EffectTimeSettingControl(EffectTimeSettingComponent& owner,
                                                   Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {
  acceptsContextMenu = true;
}

bool EffectTimeSettingControl::setTarget(const std::shared_ptr<Edit::Object>& targetObject,
                                         const std::shared_ptr<Effect::EffectBase>& targetEffect,
                                         Effect::EffectItemNumber* targetItem) {
  if (targetObject == object && targetEffect == effect && targetItem == item) return false;
  object = targetObject;
  effect = targetEffect;
  item = targetItem;
  loadControlAnchors(item != nullptr ? item->curve : std::vector<double>());
  procPaint();
  return true;
}

bool EffectTimeSettingControl::clearTarget() {
  if (item == nullptr) return false;
  object.reset();
  effect.reset();
  item = nullptr;
  hoverPart = None;
  hoverIndex = -1;
  anchors.clear();
  procPaint();
  return true;
}

void EffectTimeSettingControl::loadControlAnchors(const std::vector<double>& values) {
  if (values.size() < 4 || values.size() % 4 != 0) {
    anchors = defaultPair();
  } else if (values.size() == 4) {
    anchors = {{0, 0, values[0], values[1]}, {1, 1, values[2], values[3]}};
  } else {
    anchors.clear();
    for (std::size_t i = 0; i < values.size(); i += 4) {
      anchors.push_back({values[i], values[i + 1], values[i + 2], values[i + 3]});
    }
  }
}

std::vector<double> EffectTimeSettingControl::getControlPoints() const {
  if (anchors.size() < 2) return {};
  if (anchors.size() == 2 && anchors[0].x == 0 && anchors[0].y == 0 && anchors[1].x == 1 && anchors[1].y == 1) {
    if (anchors[0].handleX == anchors[0].handleY && anchors[1].handleX == anchors[1].handleY) return {};
    return {anchors[0].handleX, anchors[0].handleY, anchors[1].handleX, anchors[1].handleY};
  }
  std::vector<double> values;
  for (const Anchor& a : anchors) values.insert(values.end(), {a.x, a.y, a.handleX, a.handleY});
  return values;
}

void EffectTimeSettingControl::writeUndoable(const std::vector<double>* values) {
  if (item == nullptr || editService == nullptr) return;
  const std::vector<double> stored = values != nullptr ? *values : getControlPoints();
  Edit::UpdateSection section = openCurveSection(*editService, object);
  section.recordUndo();
  if (Undo::UndoService* undo = Undo::UndoService::Get()) undo->pushEffectUndoUpdate(effect);
  if (values != nullptr) loadControlAnchors(*values);
  item->setTimeCurve(stored);
  procPaint();
}

void EffectTimeSettingControl::setControlPoints(const std::vector<double>& values) { writeUndoable(&values); }

void EffectTimeSettingControl::setFramePosition(std::int32_t frame) {
  if (item == nullptr || !object) return;
  const bool shown = marker >= 0;
  if (frame >= object->start && frame <= object->end) {
    marker = static_cast<float>(frame - object->start) / static_cast<float>(std::max(object->end - object->start, 1));
    procPaint();
  } else {
    marker = -1;
    if (shown) procPaint();
  }
}

void EffectTimeSettingControl::procMove() {
  plotWidth = fullRect.width - 2 * kMargin;
  plotHeight = fullRect.height - 2 * kMargin;
}

void EffectTimeSettingControl::hitTest(std::int32_t x, std::int32_t y, Part& part, std::int32_t& index) const {
  part = None;
  index = -1;
  if (item == nullptr || anchors.size() < 2) return;
  std::int32_t best = 12;
  const double w = plotWidth, h = plotHeight;
  const auto consider = [&](double px, double py, Part candidate, std::size_t i) {
    const auto distance = static_cast<std::int32_t>(std::hypot(px - x, py - y));
    if (distance < best) {
      best = distance;
      part = candidate;
      index = static_cast<std::int32_t>(i);
    }
  };
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const Anchor& a = anchors[i];
    const double px = w * a.x + kMargin, py = (1 - a.y) * h + kMargin;
    const double vx = w * a.handleX, vy = -h * a.handleY;
    if (i + 1 < anchors.size()) consider(px + vx, py + vy, RightHandle, i);
    if (i > 0) consider(px - vx, py - vy, LeftHandle, i);
    consider(px, py, i == 0 || i + 1 == anchors.size() ? EndPoint : MiddlePoint, i);
  }
}

std::int32_t EffectTimeSettingControl::frameAt(std::int32_t x) const {
  if (!object) return 0;
  const double frames = static_cast<double>(object->end - object->start);
  const auto offset = static_cast<std::int32_t>(std::lround((x - kMargin) * frames / std::max(plotWidth, 1)));
  return std::clamp(object->start + offset, object->start, object->end);
}

std::vector<double> EffectTimeSettingControl::pointPositions() const {
  if (item == nullptr || item->movement == nullptr || !object) return {};
  return item->movement->getPointPositions(*item, *object);
}

void EffectTimeSettingControl::snapPoint(Anchor& a) const {
  if (marker >= 0 && std::fabs(marker - a.x) * plotWidth < 8) a.x = marker;
  if (!window.displaySectionPosition) return;
  const std::vector<double> positions = pointPositions();
  if (positions.empty()) return;
  double candidate = a.y < 0.5 ? 0 : 1;
  for (const double p : positions) {
    if (std::fabs(p - a.y) < std::fabs(candidate - a.y)) candidate = p;
  }
  if (plotHeight * std::fabs(candidate - a.y) < 8) a.y = candidate;
}

void EffectTimeSettingControl::constrain(Anchor& a, std::size_t i) const {
  const bool first = i == 0, last = i + 1 == anchors.size();
  if (first) {
    a.x = 0;
  } else if (last) {
    a.x = 1;
  } else {
    double low = anchors[i - 1].x + kGap, high = anchors[i + 1].x - kGap;
    if (low > high) low = high = (low + high) / 2;
    a.x = std::clamp(a.x, low, high);
  }
  a.y = std::clamp(a.y, 0.0, 1.0);
  if (a.handleX < 0) a.handleX = 0;
  if (first) {
    a.handleX = std::clamp(a.handleX, 0.0, 1.0);
    a.handleY = std::clamp(a.y + a.handleY, 0.0, 1.0) - a.y;
  } else if (last) {
    a.handleX = std::clamp(a.handleX, 0.0, 1.0);
    a.handleY = a.y - std::clamp(a.y - a.handleY, 0.0, 1.0);
  } else {
    const auto mirror = [](double p, double& c) {
      const double right = std::clamp(p + c, 0.0, 1.0) - p;
      const double left = p - std::clamp(p - c, 0.0, 1.0);
      c = std::fabs(left) < std::fabs(right) ? right : left;
    };
    mirror(a.x, a.handleX);
    mirror(a.y, a.handleY);
  }
}

void EffectTimeSettingControl::dragPart(std::int32_t dx, std::int32_t dy, bool shift) {
  if (anchors.size() < 2 || dragIndex < 0 || static_cast<std::size_t>(dragIndex) >= anchors.size()) return;
  const Anchor& a0 = dragStart;
  Anchor a = anchors[static_cast<std::size_t>(dragIndex)];
  const double w = std::max(plotWidth, 1), h = std::max(plotHeight, 1);
  switch (dragKind) {
    case EndPoint:
      a.y = a0.y - dy / h;
      snapPoint(a);
      break;
    case MiddlePoint:
      if (shift) {
        if (std::abs(dx) >= std::abs(dy)) {
          dy = 0;
        } else {
          dx = 0;
        }
      }
      a.x = a0.x + dx / w;
      a.y = a0.y - dy / h;
      snapPoint(a);
      break;
    case LeftHandle:
    case RightHandle: {
      const double sign = dragKind == RightHandle ? 1 : -1;
      a.handleX = a0.handleX + sign * dx / w;
      a.handleY = a0.handleY - sign * dy / h;
      if (shift) {
        if (std::fabs(h * a.handleY) > std::fabs(w * a.handleX)) {
          a.handleX = 0;
        } else {
          a.handleY = 0;
        }
      }
      break;
    }
    default:
      return;
  }
  constrain(a, static_cast<std::size_t>(dragIndex));
  anchors[static_cast<std::size_t>(dragIndex)] = a;
  if (item == nullptr || editService == nullptr) return;
  // A step of a drag does not wait for the frame being drawn: it is written
  // once the data is free, a later curve taking the place of one not yet
  // written, while the editor follows the hand at once. The effect keeps
  // the item.
  editService->queueUpdate({item, 0}, [object = object, effect = effect, item = item,
                                       points = getControlPoints()](Edit::UpdateSection& section) {
    markCurveChange(section, object);
    item->setTimeCurve(points);
  });
  procPaint();
}

void EffectTimeSettingControl::endDrag() {
  seeking = false;
  if (dragKind == None) return;
  dragKind = None;
  // The undo step holds the last curve, once it is written.
  if (editService != nullptr) {
    editService->endGesture();
  } else if (Undo::UndoService* undo = Undo::UndoService::Get()) {
    undo->commitUndo();
  }
  hitTest(pressX_, 0, hoverPart, hoverIndex);
}

void EffectTimeSettingControl::addControlPoint(double x, double y) {
  if (item == nullptr) return;
  const double limited = std::clamp(x, kGap, 1 - kGap);
  y = std::clamp(y, 0.0, 1.0);
  const auto taken = [this](double at) {
    return std::any_of(anchors.begin(), anchors.end(), [at](const Anchor& a) { return a.x == at; });
  };
  x = limited;
  while (taken(x) && x + kGap < 1) x += kGap;
  if (taken(x)) {
    x = limited;
    while (taken(x) && x - kGap > 0) x -= kGap;
    if (taken(x)) x = limited;
  }
  const double handle = 1.0 / (static_cast<double>(anchors.size()) + 3);
  anchors.push_back({x, y, handle, handle});
  std::stable_sort(anchors.begin(), anchors.end(), [](const Anchor& a, const Anchor& b) { return a.x < b.x; });
  writeUndoable(nullptr);
}

void EffectTimeSettingControl::deleteControlPoint(std::int32_t index) {
  if (item == nullptr || index <= 0 || index + 1 >= static_cast<std::int32_t>(anchors.size())) return;
  anchors.erase(anchors.begin() + index);
  writeUndoable(nullptr);
}

void EffectTimeSettingControl::procMouseMove(std::int32_t x, std::int32_t y) {
  Part part;
  std::int32_t index;
  hitTest(x, y, part, index);
  pressX_ = x;
  if (part == hoverPart && index == hoverIndex) return;
  hoverPart = part;
  hoverIndex = index;
  procPaint();
}

void EffectTimeSettingControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  if (hoverPart != None && dragKind == None) {
    dragKind = hoverPart;
    dragIndex = hoverIndex;
    dragStart = anchors[static_cast<std::size_t>(hoverIndex)];
    if (mouseService != nullptr) {
      mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorSizeAll));
    }
    if (Undo::UndoService* undo = Undo::UndoService::Get()) {
      undo->beginUndo();
      undo->pushEffectUndoUpdate(effect);
    }
    return;
  }
  if (item == nullptr) return;
  seeking = true;
  pressX_ = x;
  if (mouseService != nullptr) {
    mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorArrow));
  }
  if (editService != nullptr) editService->setCurrentFrame(frameAt(x));
}

void EffectTimeSettingControl::procMouseDrag(std::int32_t dx, std::int32_t dy) {
  if (dragKind != None) {
    dragPart(dx, dy, Platform::Ui::isKeyDown(Platform::Ui::VK_SHIFT));
  } else if (seeking && editService != nullptr) {
    editService->setCurrentFrame(frameAt(pressX_ + dx));
  }
}

void EffectTimeSettingControl::addMenuItems(Window::MenuBuilder& menu, std::int32_t x, std::int32_t y) {
  const bool target = item != nullptr;
  const double px = static_cast<double>(x - kMargin) / std::max(plotWidth, 1);
  const double py = 1 - static_cast<double>(y - kMargin) / std::max(plotHeight, 1);
  menu.insertItem(L"制御点を追加", [this, px, py] { addControlPoint(px, py); }, {target});
  const std::int32_t index = hoverIndex;
  menu.insertItem(L"制御点を削除", [this, index] { deleteControlPoint(index); }, {target && hoverPart == MiddlePoint});
  menu.insertSeparator();
  menu.insertItem(L"コピー", [this] { copy(); }, {target});
  menu.insertItem(L"貼り付け", [this] { paste(); }, {target});
  menu.insertSeparator();
  window.addMenuItems(menu);
}

void EffectTimeSettingControl::procContextMenu(std::int32_t x, std::int32_t y) {
  Window::PopupMenu menu;
  addMenuItems(menu, x, y);
  menu.show();
}

void EffectTimeSettingControl::paintAnchor(const Anchor& a, bool left, bool right, Part highlight) {
  const float w = static_cast<float>(plotWidth), h = static_cast<float>(plotHeight);
  const float px = w * static_cast<float>(a.x) + kMargin, py = (1 - static_cast<float>(a.y)) * h + kMargin;
  const float vx = w * static_cast<float>(a.handleX), vy = -h * static_cast<float>(a.handleY);
  const float length = std::hypot(vx, vy);
  const float shown = length > 4 ? (length - 4) / length : 0;
  Platform::D2d::Brush& stroke =
      Control::brush(highlight != None ? WindowBrushSet::AnchorSelect : WindowBrushSet::Anchor);
  const auto handle = [&](float sign, std::size_t ring) {
    const float ex = px + sign * vx, ey = py + sign * vy;
    line(*this, px, py, px + sign * vx * shown, py + sign * vy * shown, stroke, 2);
    circle(*this, ex, ey, 3.5f, Control::brush(ring), 2);
  };
  if (left) handle(-1, WindowBrushSet::AnchorOut);
  if (right) handle(1, WindowBrushSet::AnchorIn);
  disc(*this, px, py, 4, Control::brush(WindowBrushSet::Anchor));
  if (highlight == RightHandle) disc(*this, px + vx, py + vy, 4.5f, Control::brush(WindowBrushSet::AnchorIn));
  if (highlight == LeftHandle) disc(*this, px - vx, py - vy, 4.5f, Control::brush(WindowBrushSet::AnchorOut));
  if (highlight == EndPoint || highlight == MiddlePoint) {
    disc(*this, px, py, 5, Control::brush(WindowBrushSet::AnchorSelect));
  }
}

void EffectTimeSettingControl::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(WindowBrushSet::Background));
    const float w = static_cast<float>(plotWidth), h = static_cast<float>(plotHeight);
    if (plotWidth > 0 && plotHeight > 0) {
      fillRectangle(kMargin, kMargin, w + 11, h + 11, Control::brush(WindowBrushSet::Grouping));
      drawRectangle(kMargin, kMargin, w + 11, h + 11, Control::brush(WindowBrushSet::Border), 1);
      const float cx = static_cast<float>((plotWidth + 20) / 2), cy = static_cast<float>((plotHeight + 20) / 2);
      line(*this, kMargin, cy, w + kMargin, cy, Control::brush(WindowBrushSet::BorderHalf), 1);
      line(*this, cx, kMargin, cx, h + kMargin, Control::brush(WindowBrushSet::BorderHalf), 1);
    }
    if (anchors.size() < 2) return;
    if (item != nullptr && window.displaySectionPosition) {
      for (const double p : pointPositions()) {
        const float y = std::round((1 - static_cast<float>(p)) * h + kMargin);
        line(*this, kMargin, y, w + kMargin, y, Control::brush(WindowBrushSet::BorderHalf), 1);
      }
    }
    if (marker >= 0) {
      const float x = std::round(w * marker) + kMargin;
      line(*this, x, 0, x, static_cast<float>(fullRect.height), Control::brush(WindowBrushSet::FrameCursor), 1);
    }
    // The curve in samples 3 pixels apart; a plot of 1 or 2 pixels gives
    // no sample count, so it draws none instead of dividing by zero.
    const std::int32_t n = plotWidth / 3;
    float lastX = kMargin, lastY = static_cast<float>(h + kMargin);
    for (std::int32_t j = 0; n > 0 && j <= n; ++j) {
      const double t = static_cast<double>(j) / n;
      const float x = w * static_cast<float>(t) + kMargin;
      const float y = (1 - static_cast<float>(evaluateTimeCurve(anchors, t))) * h + kMargin;
      if (j > 0) line(*this, lastX, lastY, x, y, Control::brush(WindowBrushSet::Anchor), 1);
      lastX = x;
      lastY = y;
    }
    for (std::size_t i = 0; i < anchors.size(); ++i) paintAnchor(anchors[i], i > 0, i + 1 < anchors.size(), None);
    if (hoverIndex >= 0 && static_cast<std::size_t>(hoverIndex) < anchors.size()) {
      const auto i = static_cast<std::size_t>(hoverIndex);
      paintAnchor(anchors[i], i > 0, i + 1 < anchors.size(), hoverPart);
    }
  });
}

}  // namespace Component
