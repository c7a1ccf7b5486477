#include "component/setting_header.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "menu/effect_menu.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "edit/edit_command.h"
#include "edit/scene.h"
#include "system/setting_values.h"
#include "system/string_util.h"
#include "window/menu.h"
#include "window/tooltip.h"

namespace Control {
namespace {

using Cursor = Window::WindowMouseService;

std::int32_t roundHalf(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// "[-]mm:ss.cc" of a time in seconds.
std::wstring formatShortTime(double seconds) {
  const bool negative = seconds < 0;
  const auto total = static_cast<long long>(std::llround(std::fabs(seconds) * 100.0));
  return System::formatString(L"%s%02lld:%02lld.%02lld", negative ? L"-" : L"", total / 6000, total / 100 % 60,
                              total % 100);
}

double sceneSeconds(std::int32_t frames) {
  Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr || !edit->getCurrentScene() || edit->getCurrentScene()->rate == 0) return 0;
  const Edit::Scene& scene = *edit->getCurrentScene();
  return static_cast<double>(frames) * scene.scale / scene.rate;
}

}  // namespace

SettingHeaderGaugeControl::SettingHeaderGaugeControl(Component::SettingComponent& owner,
                                                     Window::WindowControlContainer& container, std::int32_t right)
    : WindowControlRenderTarget(container, 0, 0, right, 0),
      window(owner),
      textFormat(&FontResource::textFormat(Resource::TextFormatList::Control)) {
  acceptsContextMenu = true;
  acceptsWheel = true;
}

void SettingHeaderGaugeControl::procMove() {
  const double g = fullRect.height;
  markerHeight = roundHalf(g * 0.125) + 2;
  margin = roundHalf(g * 0.25);
  top = roundHalf(g / 4.5);
}

void SettingHeaderGaugeControl::measure() {
  barWidth = std::max(0, fullRect.width - 2 * margin);
  const MeasuredText line = measureText(*textFormat, L"0");
  barBottom = std::max(0, fullRect.height - top - line.height);
}

std::int32_t SettingHeaderGaugeControl::offsetAt(std::int32_t x) const {
  if (barWidth < 2 || length < 2) return 0;
  return ((length - 1) * (x - margin) + barWidth / 2) / (barWidth - 1);
}

std::int32_t SettingHeaderGaugeControl::pixelOf(std::int32_t offset) const {
  if (barWidth < 2 || length < 2) return 0;
  return offset * (barWidth - 1) / (length - 1);
}

std::int32_t SettingHeaderGaugeControl::pointCount() const {
  return object != nullptr ? static_cast<std::int32_t>(object->boundaries.size()) + 2 : 0;
}

std::int32_t SettingHeaderGaugeControl::pointFrame(std::int32_t point) const {
  return object != nullptr ? object->getPointFrame(point) : 0;
}

std::int32_t SettingHeaderGaugeControl::pointPixel(std::int32_t point) const {
  return pixelOf(pointFrame(point) - start);
}

std::int32_t SettingHeaderGaugeControl::hitPoint(std::int32_t x) const {
  if (object == nullptr) return -1;
  const std::int32_t g = start + offsetAt(x);
  std::int32_t l = 0;
  for (const std::int32_t b : object->boundaries) l += b <= g - start ? 1 : 0;
  const std::int32_t a = pointFrame(l), b = pointFrame(l + 1);
  const std::int32_t point = std::abs(b - g) < std::abs(a - g) ? l + 1 : l;
  const std::int32_t frame = pointFrame(point);
  const std::int32_t low = start + offsetAt(x - 8), high = start + offsetAt(x + 8);
  return frame >= low && frame <= high ? point : -1;
}

void SettingHeaderGaugeControl::setFrame(std::int32_t frame) {
  if (object == nullptr || window.edit() == nullptr) return;
  window.edit()->setCurrentFrame(std::clamp(frame, object->start, object->end));
}

void SettingHeaderGaugeControl::procMouseMove(std::int32_t x, std::int32_t) {
  measure();
  const std::int32_t local = x;
  const std::int32_t point = hitPoint(local);
  if (point != hoveredPoint) {
    hoveredPoint = point;
    procPaint();
    if (point >= 0) retrackMouseHover();
  }
  std::int32_t section = -1;
  if (object != nullptr && window.options.sectionViewMode != 2) {
    const std::int32_t frame = start + offsetAt(local);
    section = 0;
    for (const std::int32_t b : object->boundaries) section += b <= frame - start ? 1 : 0;
    section = std::clamp(section, 0, static_cast<std::int32_t>(object->boundaries.size()));
  }
  if (section != hoveredSection) {
    hoveredSection = section;
    procPaint();
  }
  if (hoveredPoint >= 0 && mouseService != nullptr) mouseService->setCursor(Cursor::cursor(Cursor::CursorHand));
}

void SettingHeaderGaugeControl::procMouseLeave() {
  if (hoveredPoint != -1) {
    hoveredPoint = -1;
    procPaint();
  }
  if (!Window::PopupMenu::isActive() && hoveredSection != -1) {
    hoveredSection = -1;
    procPaint();
  }
}

void SettingHeaderGaugeControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  if (object == nullptr) return;
  measure();
  pressX_ = x;
  const std::int32_t point = hitPoint(pressX_);
  if (mouseService != nullptr) {
    mouseService->beginDrag(x, y, Cursor::cursor(point >= 0 ? Cursor::CursorHand : Cursor::CursorArrow));
  }
  setFrame(point >= 0 ? pointFrame(point) : start + offsetAt(pressX_));
}

void SettingHeaderGaugeControl::procMouseDrag(std::int32_t dx, std::int32_t) {
  if (object == nullptr) return;
  if (mouseService != nullptr) mouseService->setCursor(Cursor::cursor(Cursor::CursorArrow));
  setFrame(start + offsetAt(pressX_ + dx));
}

void SettingHeaderGaugeControl::procMouseHover() {
  if (hoveredPoint < 0 || object == nullptr) return;
  const std::int32_t frame = pointFrame(hoveredPoint);
  wchar_t scene[System::kTimeBufferSize];
  System::formatTimeCentiseconds(scene, sceneSeconds(frame));
  Window::ToolTips::showAtCursor(System::formatString(L"%s ( %s )", scene,
                                                      formatShortTime(sceneSeconds(frame - start)).c_str()),
                                 -1);
}

void SettingHeaderGaugeControl::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  if (object == nullptr || window.edit() == nullptr || !window.edit()->getCurrentScene()) return;
  const std::int32_t current = window.edit()->getCurrentScene()->currentFrame;
  const std::int32_t next = std::clamp(current + (delta > 0 ? -1 : 1), object->start, object->end);
  if (next != current) window.edit()->setCurrentFrame(next);
}

void SettingHeaderGaugeControl::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  if (!window.object) {
    window.addOptionItems(menu);
    menu.show();
    return;
  }
  const std::shared_ptr<Edit::Object> shown = window.object;
  const std::int32_t frame = window.currentFrame;
  const std::int32_t section = window.options.sectionViewMode == 2 ? window.sectionIndex : hoveredSection;
  const std::int32_t boundaries = static_cast<std::int32_t>(shown->boundaries.size());
  const std::int32_t inside = shown->findSectionIndex(frame);
  const bool canAdd = frame > shown->getPointFrame(inside) && frame <= shown->end;
  menu.insertItem(L"カーソル位置に中間点を追加", [shown, frame] { Edit::EditCommand::createSection(shown, frame); },
                  {canAdd});
  const std::int32_t index = window.sectionIndex;
  menu.insertItem(L"中間点を削除", [shown, index] { Edit::EditCommand::deleteSection(shown, index); },
                  {index >= 1 && index <= boundaries});
  menu.insertSeparator();
  menu.insertItem(L"中間点を均等配置", [shown] { Edit::EditCommand::changeSectionSpaceEvenly(shown); },
                  {window.sectionCount >= 2});
  menu.insertItem(L"選択区間の長さを変更", [shown, section] { Edit::EditCommand::changeSectionLength(shown, section); },
                  {section != -1});
  menu.show([this] {
    hoveredSection = -1;
    procPaint();
  });
}

void SettingHeaderGaugeControl::paintSectionMark(std::int32_t point) {
  const std::int32_t count = window.sectionCount;
  const std::int32_t x = point >= count ? barWidth - 1 : pointPixel(point);
  const float m = static_cast<float>(markerHeight), fx = static_cast<float>(x + margin);
  const Platform::D2d::Point2F corners[3] = {{fx - m + 2, static_cast<float>(top) + 1},
                                             {fx + m - 1, static_cast<float>(top) + 1},
                                             {fx + 0.5f, static_cast<float>(top) + m}};
  fillPath(corners, brush(point == hoveredPoint ? WindowBrushSet::BorderSelect : WindowBrushSet::ObjectSection));
}

void SettingHeaderGaugeControl::paintMarkers() {
  const float t = static_cast<float>(top), m = static_cast<float>(margin);
  const float bottom = t + static_cast<float>(barBottom);
  const auto line = [&](std::int32_t x, float from, std::size_t color) {
    fillRectangle(m + x, from, m + x + 1, bottom, brush(color));
  };
  const auto marker = [&](std::int32_t point, std::size_t color) {
    const std::int32_t x = point == 0 ? 0 : (point == pointCount() - 1 ? barWidth - 1 : pointPixel(point));
    if (point == 0 || point == pointCount() - 1) {
      line(x, t, color);
      return;
    }
    line(x, t + markerHeight, color);
    const float cx = m + x + 0.5f, cy = t + markerHeight / 2.0f - 0.5f;
    fillCircle(cx, cy, 2, brush(color));
  };
  marker(0, WindowBrushSet::Border);
  if (object == nullptr) {
    line(barWidth - 1, t, WindowBrushSet::Border);
    return;
  }
  marker(pointCount() - 1, WindowBrushSet::Border);
  std::int32_t previous = -1;
  for (std::int32_t p = 1; p + 1 < pointCount(); ++p) {
    if (pointPixel(p) == previous) continue;
    previous = pointPixel(p);
    marker(p, WindowBrushSet::Border);
  }
  if (hoveredPoint >= 0) marker(hoveredPoint, WindowBrushSet::BorderSelect);
}

void SettingHeaderGaugeControl::procPaint() {
  paintFrame(*this, [this] {
    measure();
    fill(brush(WindowBrushSet::Background));
    fill(brush(WindowBrushSet::Grouping));
    const float t = static_cast<float>(top), m = static_cast<float>(margin);
    const float w = static_cast<float>(barWidth);
    if (barWidth > 0) {
      fillRectangle(m, t, m + w, t + markerHeight, brush(WindowBrushSet::Background));
      fillRectangle(m, t + markerHeight, m + w, t + barBottom, brush(WindowBrushSet::ObjectVideo));
    }
    const float textY = t + static_cast<float>(barBottom);
    if (object == nullptr) {
      paintMarkers();
      const MeasuredText text = measureText(*textFormat, L"--:--.-- / --:--.--");
      drawText(*this, text, m + w - text.width, textY, brush(WindowBrushSet::TextDisable));
      return;
    }
    std::int32_t section = hoveredSection;
    if (section < 0 && window.sectionCount >= 2 && window.options.sectionViewMode == 2) section = window.sectionIndex;
    if (section >= 0) {
      const std::int32_t left = pointFrame(section) < object->start ? -1 : pointPixel(section);
      const std::int32_t right = section + 1 >= pointCount() - 1 ? barWidth - 1 : pointPixel(section + 1);
      fillRectangle(m + left, t + markerHeight, m + right, t + barBottom, brush(WindowBrushSet::ObjectVideoSelect));
    }
    paintMarkers();
    paintSectionMark(window.sectionIndex);
    if (window.options.sectionViewMode == 2) paintSectionMark(window.sectionIndex + 1);
    const MeasuredText total = measureText(*textFormat, L" " + formatShortTime(sceneSeconds(length)));
    drawText(*this, total, m + w - total.width, textY, brush(WindowBrushSet::Text));
    const std::int32_t frame = window.currentFrame;
    const bool inside = frame >= object->start && frame <= object->end;
    const MeasuredText now = measureText(*textFormat, formatShortTime(sceneSeconds(frame - start)) + L" /");
    drawText(*this, now, m + w - total.width - now.width, textY,
             brush(inside ? WindowBrushSet::Text : WindowBrushSet::TextDisable));
    if (inside) {
      const float x = m + static_cast<float>(pixelOf(frame - start));
      fillRectangle(x, t, x + 1, t + barBottom, brush(WindowBrushSet::FrameCursor));
    }
  });
}

}  // namespace Control

namespace Component {
namespace {

std::int32_t quarter(SettingComponent& window) { return window.headerHeight / 4; }

}  // namespace

SettingHeader::SettingHeader(SettingComponent& owner, Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, -0, owner.headerHeight),
      window(owner),
      children(&fullRect, &visibleRect, container.depth + 1),
      gauge(owner, children, 3 * quarter(owner) / 2 - owner.headerHeight),
      buttonArea(children, 3 * quarter(owner) / 2 - owner.headerHeight, quarter(owner), 0, -quarter(owner)),
      addButton(buttonArea, 0, 0, owner.headerHeight - 2 * quarter(owner), 0) {
  anchorRight = -Setting::scrollBarSize;
  acceptsContextMenu = true;
  acceptsWheel = true;
  addButton.icon = &Control::Shapes::kPlus;
  addButton.tooltip = L"フィルタ効果を追加";
  addButton.enabled = false;
  addButton.onClick = [this](Control::ButtonControl&) { showFilterMenu(); };
}

void SettingHeader::update() {
  const Edit::Object* shown = window.object.get();
  gauge.object = shown;
  gauge.start = shown != nullptr ? shown->start : 0;
  gauge.length = shown != nullptr ? shown->end - shown->start + 1 : 0;
  gauge.procPaint();
  if (addButton.enabled != (shown != nullptr)) {
    addButton.enabled = shown != nullptr;
    addButton.procPaint();
  }
}

void SettingHeader::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(Control::WindowBrushSet::Background));
    fill(Control::brush(Control::WindowBrushSet::Grouping));
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

void SettingHeader::procContextMenu(std::int32_t x, std::int32_t y) { gauge.procContextMenu(x, y); }

void SettingHeader::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  gauge.procMouseWheel(x, y, delta);
}

void SettingHeader::showFilterMenu() {
  if (!window.object) return;
  Window::PopupMenu menu;
  Menu::addEffectSelectMenuItems(menu, window.object, 201, Menu::getObjectMedia(*window.object), nullptr);
  menu.show();
}

}  // namespace Component
