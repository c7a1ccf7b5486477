#include "control/simple_controls.h"

#include <algorithm>

#include "control/widget_paint.h"
#include "system/setting_values.h"
#include "system/translate_service.h"

namespace Control {
namespace {

// Passive controls are left out of the input routing.
void leaveInput(Window::WindowMouse& control) {
  if (control.mouseService != nullptr) control.mouseService->removeMouse(&control);
}

float f(std::int32_t value) { return static_cast<float>(value); }

}  // namespace

LayoutControl::LayoutControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom)
    : WindowControl(container, left, top, right, bottom) {
  leaveInput(*this);
}

LayoutControl::LayoutControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom)
    : WindowControl(parent, left, top, right, bottom) {
  leaveInput(*this);
}

void LayoutControl::updatePosition() {
  WindowControl::updatePosition();
  const Window::Rect area = fullRect;
  const auto at = [](std::int32_t base, std::int32_t extent, float fraction) {
    return base + static_cast<std::int32_t>(static_cast<float>(extent) * fraction);
  };
  setRect(at(area.x, area.width, leftFraction), at(area.y, area.height, topFraction),
          at(area.x, area.width, rightFraction), at(area.y, area.height, bottomFraction));
}

void RectControl::procPaint() {
  paintFrame(*this, [this] {
    if (fillBrush != nullptr) fill(*fillBrush);
    if (paintHook) paintHook(*this);
  });
}

TextControl::TextControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom, std::wstring shown, Alignment align)
    : WindowControlRenderTarget(parent, left, top, right, bottom),
      text(std::move(shown)),
      alignment(align),
      textFormat(&FontResource::textFormat(Resource::TextFormatList::Control)),
      textBrush(&brush(WindowBrushSet::Text)) {
  leaveInput(*this);
}

TextControl::TextControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                         std::int32_t right, std::int32_t bottom, std::wstring shown, Alignment align)
    : WindowControlRenderTarget(container, left, top, right, bottom),
      text(std::move(shown)),
      alignment(align),
      textFormat(&FontResource::textFormat(Resource::TextFormatList::Control)),
      textBrush(&brush(WindowBrushSet::Text)) {
  leaveInput(*this);
}

void TextControl::procPaint() {
  paintFrame(*this, [this] {
    const std::int32_t w = fullRect.width, h = fullRect.height;
    const std::int32_t pad = frameBrush != nullptr ? 2 : 0;
    const MeasuredText shown = alignment == Alignment::Trimmed ? measureTrimmed(*textFormat, text, w - 4)
                                                               : measureText(*textFormat, text);
    std::int32_t x = pad, y = pad + (h - shown.height) / 2;
    if (alignment == Alignment::Centred) x = pad + (w - shown.width) / 2;
    if (backgroundBrush != nullptr) fill(*backgroundBrush);
    drawText(*this, shown, f(x), f(y), enabled ? *textBrush : brush(WindowBrushSet::TextDisable));
    if (frameBrush != nullptr) drawRectangle(0, 0, f(w), f(h), *frameBrush, 2);
  });
}

TitleHeaderControl::TitleHeaderControl(Window::WindowControlContainer& container, std::wstring shown)
    : WindowControlRenderTarget(container, 0, 0, 0, Setting::titleHeaderHeight + 2), title(std::move(shown)) {
  leaveInput(*this);
}

void TitleHeaderControl::procPaint() {
  paintFrame(*this, [this] {
    const std::int32_t t = Setting::titleHeaderHeight;
    Resource::TextFormat& format = textFormat(Resource::TextFormatList::Small);
    fillRectangle(0, 0, f(fullRect.width), f(t), brush(WindowBrushSet::TitleHeader));
    fillRectangle(0, f(t), f(fullRect.width), f(fullRect.height), brush(WindowBrushSet::Background));
    const MeasuredText shown = measureText(format, Translate::translate(Translate::Table::Menu, title.c_str()));
    drawText(*this, shown, 3, f((t - shown.height) / 2 + 1), brush(WindowBrushSet::Text));
    if (secondary.empty()) return;
    const MeasuredText second = measureText(format, secondary);
    drawText(*this, second, f(shown.width + 9), f((t - second.height) / 2 + 1), brush(WindowBrushSet::Text));
  });
}

}  // namespace Control
