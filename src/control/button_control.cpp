#include "control/button_control.h"

#include <algorithm>
#include <vector>

#include "control/widget_paint.h"
#include "system/setting_service.h"
#include "window/tooltip.h"

namespace Control {
namespace {

const std::vector<Media::ShapeLine> kMinusLines{{0.15f, 0.5f, 0.7f, 0.5f, 0.15f}};
const std::vector<Media::ShapeLine> kPlusLines{{0.6f, 0.32f, 0.6f, 0.68f, 0.15f}, {0.28f, 0.5f, 0.92f, 0.5f, 0.15f}};
const std::vector<Media::ShapeLine> kClearLines{{0.3f, 0.3f, 0.7f, 0.7f, 0.15f}, {0.3f, 0.7f, 0.7f, 0.3f, 0.15f}};

float width(const Window::WindowControl& control) { return static_cast<float>(control.fullRect.width); }
float height(const Window::WindowControl& control) { return static_cast<float>(control.fullRect.height); }

}  // namespace

namespace Shapes {
const Media::Shape kMinus{nullptr, nullptr, &kMinusLines};
const Media::Shape kPlus{nullptr, nullptr, &kPlusLines};
const Media::Shape kClear{nullptr, nullptr, &kClearLines};
}  // namespace Shapes

ButtonControl::ButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(container, left, top, right, bottom) {}

ButtonControl::ButtonControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom)
    : WindowControlRenderTarget(parent, left, top, right, bottom) {}

void ButtonControl::takePress() {
  if (mouseService != nullptr) mouseService->markPressed();
}

void ButtonControl::procLButtonDown(std::int32_t, std::int32_t) {
  takePress();
  procPaint();
  if (onClick) onClick(*this);
}

void ButtonControl::procMouseHover() {
  if (!tooltip.empty()) Window::ToolTips::showAtCursor(tooltip, -1);
}

void IconButtonControl::procPaint() {
  paintFrame(*this, [this] {
    const bool plain = !selected && iconBrush == nullptr;
    if (plain) {
      if (background != nullptr) fill(*background);
    } else if (background != nullptr && iconBrush != nullptr && !hovered && !pressed) {
      fill(*background);
    } else {
      fill(brush(stateColor(*this)));
    }
    if (icon != nullptr) {
      D2d::Brush& face = iconBrush != nullptr ? *iconBrush
                         : selected           ? brush(enabled ? WindowBrushSet::Text : WindowBrushSet::TextDisable)
                                              : brush(stateColor(*this));
      drawShape(*icon, 0, 0, width(*this), height(*this), face);
    }
    if (selected) drawFrame(*this);
  });
}

void RepeatClickButtonControl::click() {
  if (onClick) onClick(*this);
}

void RepeatClickButtonControl::procLButtonDown(std::int32_t, std::int32_t) {
  if (onBegin) onBegin(*this);
  takePress();
  procPaint();
  click();
  const Setting::SettingService* settings = Setting::SettingService::Get();
  const std::uint32_t delay = static_cast<std::uint32_t>(std::max(1, settings != nullptr ? settings->keyRepeatDelay : 500));
  const std::uint32_t interval =
      static_cast<std::uint32_t>(std::max(1, settings != nullptr ? settings->keyRepeatInterval : 100));
  timerPeriod = delay;
  timer.set(delay, [this, interval] {
    click();
    timerPeriod = interval;
    timer.set(interval, [this] { click(); });
  });
}

void RepeatClickButtonControl::procCaptureLost() {
  timer.clear();
  procPaint();
  if (onEnd) onEnd(*this);
}

void BitmapButtonControl::procPaint() {
  paintFrame(*this, [this] {
    if (background != nullptr) {
      if (selected || hovered || pressed)
        fill(brush(stateColor(*this)));
      else
        fill(*background);
    }
    if (bitmap != nullptr) {
      const D2d::RectF whole{static_cast<float>(origin.x), static_cast<float>(origin.y),
                             static_cast<float>(origin.x) + width(*this), static_cast<float>(origin.y) + height(*this)};
      target->drawBitmap(*bitmap, &whole, 1.0f, D2d::InterpolationMode::Linear, nullptr);
    }
    if (selected) drawFrame(*this);
  });
}

}  // namespace Control

namespace Component {

void SliderButtonControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  if (mouseService != nullptr)
    mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorDragValue));
  procPaint();
  Window::ToolTips::showBeside(*this, getSliderText());
  startValue = getSliderValue();
}

void SliderButtonControl::procMouseDrag(std::int32_t, std::int32_t dy) {
  setSliderValue(startValue, -(dy / 2));
  Window::ToolTips::showBeside(*this, getSliderText());
}

}  // namespace Component
