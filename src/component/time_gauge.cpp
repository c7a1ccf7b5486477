#include "component/time_gauge.h"

#include <algorithm>
#include <cmath>

#include "component/edit_component.h"
#include "component/layer_object.h"
#include "control/widget_paint.h"
#include "resource/resource_service.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "window/menu.h"

namespace Component {

namespace {

using Brushes = Window::WindowBrushSet;

float f(std::int32_t v) { return static_cast<float>(v); }

float uiScale() {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->dpiScale : 1.0f;
}

}  // namespace

TimeGaugeControl::TimeGaugeControl(Window::WindowControlContainer& container, EditComponent& owner)
    : WindowControlRenderTarget(container, owner.layerHeaderWidth, 0, -owner.scrollBarSize, owner.timeGaugeHeight),
      owner(owner) {
  acceptsContextMenu = true;
  acceptsRightButton = true;
  acceptsWheel = true;
}

// Input goes on to the object area.

void TimeGaugeControl::forwardPress(std::int32_t x, std::int32_t y, bool right) {
  EditLayerObjectControl& area = *owner.objectArea;
  if (mouseService == nullptr || mouseService->captured != this) return;
  mouseService->captured = &area;
  const std::int32_t ax = x + visibleRect.x - area.visibleRect.x, ay = y + visibleRect.y - area.visibleRect.y;
  if (right) {
    area.procRButtonDown(ax, ay);
  } else {
    area.procLButtonDown(ax, ay);
  }
}

void TimeGaugeControl::procLButtonDown(std::int32_t x, std::int32_t y) { forwardPress(x, y, false); }
void TimeGaugeControl::procRButtonDown(std::int32_t x, std::int32_t y) { forwardPress(x, y, true); }

void TimeGaugeControl::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  EditLayerObjectControl& area = *owner.objectArea;
  area.procMouseWheel(x + visibleRect.x - area.visibleRect.x, y + visibleRect.y - area.visibleRect.y, delta);
}

void TimeGaugeControl::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  fillContextMenu(menu);
  menu.show();
}

void TimeGaugeControl::fillContextMenu(Window::MenuBuilder& menu) {
  const Edit::Scene& s = owner.scene();
  const bool selected = s.selectStartFrame >= 0 && s.selectEndFrame >= 0;
  menu.insertItem(
      L"フレーム範囲選択を解除",
      [this] {
        const Edit::Scene& scene = owner.scene();
        if (scene.selectStartFrame < 0 || scene.selectEndFrame < 0) return;
        owner.setFrameRangeSelection(-1, -1);
        procPaint();
      },
      {selected});
  menu.insertSeparator();
  owner.addMenuItems(menu);
}

// The ruler.

std::int32_t TimeGaugeControl::minorStep(std::int32_t zoom, float scale) {
  // Integer frames per ten pixels: at large zooms and small scales this
  // rounds to 0, and a step of 0 would never leave the tick walk.
  const auto step = static_cast<std::int64_t>(std::lround(scale * 10)) * 10000 / std::max(zoom, 1);
  return static_cast<std::int32_t>(std::max<std::int64_t>(step, 1));
}

std::vector<TimeGaugeControl::Tick> TimeGaugeControl::ticks(std::int32_t zoom, std::int32_t firstFrame,
                                                            std::int32_t width, float scale) {
  const std::int32_t t = minorStep(zoom, scale);
  const std::int64_t major = static_cast<std::int64_t>(t) * 10;
  const TimelineView v{zoom, firstFrame, 0, 1};
  std::vector<Tick> result;
  for (std::int64_t a = firstFrame - firstFrame % major;; a += t) {
    const std::int32_t b = v.left(static_cast<std::int32_t>(a));
    if (b >= width) break;
    result.push_back({static_cast<std::int32_t>(a), b, a % major == 0});
  }
  return result;
}

std::wstring TimeGaugeControl::label(std::int32_t frame, std::int32_t rate, std::int32_t scale) {
  const double s = rate > 0 ? static_cast<double>(frame) * scale / rate : 0.0;
  const auto whole = static_cast<std::int64_t>(s);
  return System::formatString(L"%02d:%02d:%02d.%02d", static_cast<int>(whole / 3600),
                              static_cast<int>(whole % 3600 / 60), static_cast<int>(whole % 60),
                              static_cast<int>(static_cast<std::int64_t>(s * 100) % 100));
}

void TimeGaugeControl::procPaint() {
  if (!isDrawable() || fullRect.width <= 0 || fullRect.height <= 0) return;
  EditComponent::PaintRead read(owner);
  Control::paintFrame(*this, [this] {
    const Edit::Scene& s = owner.scene();
    const TimelineView v = owner.view();
    const std::int32_t width = fullRect.width, height = fullRect.height;
    fill(Control::brush(Brushes::Background));
    const std::int32_t half = static_cast<std::int32_t>(height * 0.5);
    if (s.selectStartFrame >= 0 && s.selectEndFrame >= 0) {
      fillRectangle(0, f(half + 1), f(width), f(height), Control::brush(Brushes::FrameRangeOutside));
      fillRectangle(f(v.left(s.selectStartFrame)), f(half + 1), f(v.left(s.selectEndFrame + 1)), f(height),
                    Control::brush(Brushes::FrameRangeSelect));
    }
    Resource::ResourceService* resources = Resource::ResourceService::Get();
    const auto quarter = static_cast<std::int32_t>(height * 0.75);
    for (const Tick& tick : ticks(v.zoom, v.firstFrame, width, uiScale())) {
      if (tick.major && resources != nullptr) {
        const Control::MeasuredText text = Control::measureText(
            resources->textFormats[Resource::TextFormatList::TimeGauge], label(tick.frame, s.rate, s.scale));
        const auto y = static_cast<float>(std::lround(height * 0.5 - text.height) + 1);
        Control::drawText(*this, text, f(tick.x), y, Control::brush(Brushes::Text));
      }
      if (tick.x >= 0) {
        fillRectangle(f(tick.x), f(tick.major ? half : quarter), f(tick.x + 1), f(height), Control::brush(Brushes::Border));
      }
    }
    const std::int32_t a = v.left(s.currentFrame), b = v.left(s.currentFrame + 1);
    if (b >= 0 && a < width) {
      if (b - a < 2) {
        fillRectangle(f(a), 0, f(a + 1), f(height), Control::brush(Brushes::FrameCursor));
      } else {
        fillRectangle(f(a), 0, f(b), f(height), Control::brush(Brushes::FrameCursorWide));
      }
    }
  });
}

}  // namespace Component
