#include "control/check_button.h"

#include <algorithm>

#include "control/widget_paint.h"

namespace Control {

CheckButtonControl::CheckButtonControl(Window::WindowControlContainer& container, std::int32_t left,
                                       std::int32_t top, std::int32_t right, std::int32_t bottom)
    : ButtonControl(container, left, top, right, bottom), background(&brush(WindowBrushSet::Grouping)) {}

void CheckButtonControl::setCallback(std::function<void(CheckButtonControl&)> callback) {
  onToggle = std::move(callback);
  onClick = [this](ButtonControl&) {
    checked = !checked;
    if (onToggle) onToggle(*this);
  };
}

void CheckButtonControl::procPaint() {
  paintFrame(*this, [this] {
    if (hovered || pressed || (framed && checked))
      fill(brush(stateColor(*this)));
    else if (backgroundProvider)
      fill(backgroundProvider());
    else if (background != nullptr)
      fill(*background);
    paintContent();
    if (framed) drawFrame(*this);
  });
}

void CheckButtonControl::paintContent() {
  if (!checked) return;
  const float m = static_cast<float>(std::min(fullRect.width, fullRect.height));
  const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
  D2d::Brush& text = brush(textColor(*this));
  target->drawLine({ox + 0.2f * m, oy + 0.5f * m}, {ox + 0.4f * m, oy + 0.75f * m}, text, 0.11f * m, nullptr);
  target->drawLine({ox + 0.4f * m, oy + 0.75f * m}, {ox + 0.8f * m, oy + 0.25f * m}, text, 0.11f * m, nullptr);
}

void CheckBitmapButtonControl::paintContent() {
  D2d::Bitmap* shown = checked ? checkedBitmap : uncheckedBitmap;
  if (shown == nullptr) return;
  const D2d::RectF whole{static_cast<float>(origin.x), static_cast<float>(origin.y),
                         static_cast<float>(origin.x + fullRect.width), static_cast<float>(origin.y + fullRect.height)};
  target->drawBitmap(*shown, &whole, 1.0f, D2d::InterpolationMode::Linear, nullptr);
}

void CheckTextButtonControl::paintContent() {
  if (textFormat == nullptr) return;
  const MeasuredText shown = measureText(*textFormat, text);
  const std::int32_t x = std::max(2, (fullRect.width - shown.width) / 2);
  const std::int32_t y = std::max(2, (fullRect.height - shown.height) / 2);
  drawText(*this, shown, static_cast<float>(x), static_cast<float>(y),
           brush(checked ? WindowBrushSet::Text : WindowBrushSet::TextDisable));
}

}  // namespace Control
