#include "control/text_button.h"

#include <algorithm>

#include "control/widget_paint.h"
#include "resource/resource_service.h"

namespace Control {
namespace {

Resource::TextFormat* format(Resource::TextFormatList::Index index) {
  Resource::ResourceService* resources = Resource::ResourceService::Get();
  return resources != nullptr ? &resources->textFormats[index] : nullptr;
}

float f(std::int32_t value) { return static_cast<float>(value); }

// The text centred with margins of at least 3 pixels.
void drawCentred(Window::WindowControlRenderTarget& control, const MeasuredText& text, std::int32_t measuredWidth,
                 D2d::Brush& colour) {
  const std::int32_t x = (control.fullRect.width - measuredWidth) / 2;
  const std::int32_t y = (control.fullRect.height - text.height) / 2;
  drawText(control, text, f(std::max(3, x)), f(std::max(3, y)), colour);
}

}  // namespace

TextButtonControl::TextButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom, Style buttonStyle)
    : ButtonControl(container, left, top, right, bottom),
      textFormat(format(Resource::TextFormatList::Control)),
      style(buttonStyle) {}

TextButtonControl::TextButtonControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom, Style buttonStyle)
    : ButtonControl(parent, left, top, right, bottom),
      textFormat(format(Resource::TextFormatList::Control)),
      style(buttonStyle) {}

void TextButtonControl::procPaint() {
  paintFrame(*this, [this] {
    fill(brush(stateColor(*this)));
    if (textFormat != nullptr) {
      D2d::Brush& colour = brush(textColor(*this));
      const MeasuredText whole = measureText(*textFormat, text);
      const std::int32_t w = fullRect.width, h = fullRect.height;
      switch (style) {
        case Style::Centred: drawCentred(*this, whole, whole.width, colour); break;
        case Style::DropDown: {
          drawText(*this, whole, f(std::max(3, whole.height / 6)), f(std::max(3, (h - whole.height) / 2)), colour);
          const float b = f(whole.height) / 5, c = f(w) - 0.25f * f(whole.height), d = f(h) / 2;
          const D2d::Point2F triangle[3] = {{c, d - b}, {c - 3 * b, d - b}, {c - 1.5f * b, d + b}};
          fillPath(triangle, brush(WindowBrushSet::Text));
          break;
        }
        case Style::Trimmed: drawCentred(*this, measureTrimmed(*textFormat, text, w - 4), whole.width, colour); break;
      }
    }
    drawFrame(*this);
  });
}

void TextButtonWheelControl::procMouseEnter() {
  if (onWheel) acceptsWheel = true;
  procPaint();
}

void TextButtonWheelControl::procMouseLeave() {
  if (onWheel) acceptsWheel = false;
  procPaint();
}

bool TextButtonWheelControl::isWheelTarget() {
  if (!onWheel || !hovered) return false;
  return wheelPredicate ? wheelPredicate(*this) : true;
}

void TextButtonWheelControl::procMouseWheel(std::int32_t, std::int32_t, std::int32_t delta) {
  if (hovered && onWheel) onWheel(*this, delta);
}

TextIconButtonControl::TextIconButtonControl(Window::WindowControlContainer& container, std::int32_t left,
                                             std::int32_t top, std::int32_t right, std::int32_t bottom)
    : ButtonControl(container, left, top, right, bottom),
      textFormat(format(Resource::TextFormatList::Control)),
      iconControl(std::make_unique<IconControl>()) {
  procMove();
}

void TextIconButtonControl::procMove() {
  iconControl->visible = icon != nullptr;
  iconControl->rect = {fullRect.x + fullRect.width - fullRect.height, fullRect.y, fullRect.height, fullRect.height};
}

void TextIconButtonControl::setEnabled(bool on) {
  enabled = on;
  iconControl->enabled = on;
}

void TextIconButtonControl::procPaint() {
  paintFrame(*this, [this] {
    fill(brush(stateColor(*this)));
    if (textFormat != nullptr) {
      const MeasuredText shown = measureText(*textFormat, text);
      drawCentred(*this, shown, shown.width, brush(textColor(*this)));
    }
    if (icon != nullptr) {
      const float h = f(fullRect.height), left = f(fullRect.width) - h;
      const IconControl& part = *iconControl;
      if (part.hovered) fillRectangle(left, 0, left + h, h, brush(stateColor(part)));
      const float ox = f(origin.x), oy = f(origin.y);
      const D2d::RectF inset{ox + left + 3, oy + 3, ox + left + h - 3, oy + h - 3};
      const float opacity = !part.enabled ? 0.3f : part.hovered ? 1.0f : 0.7f;
      target->drawBitmap(*icon, &inset, opacity, D2d::InterpolationMode::Linear, nullptr);
    }
    drawFrame(*this);
  });
}

TextClearButtonControl::TextClearButtonControl(Window::WindowControlContainer& container, std::int32_t left,
                                               std::int32_t top, std::int32_t right, std::int32_t bottom)
    : WindowControlRenderTarget(container, left, top, right, bottom),
      textFormat(format(Resource::TextFormatList::Control)) {}

void TextClearButtonControl::procPaint() {
  paintFrame(*this, [this] {
    if (backgroundProvider) fill(backgroundProvider());
    const std::int32_t w = fullRect.width, h = fullRect.height;
    if (textFormat != nullptr) {
      const MeasuredText shown = measureText(*textFormat, text);
      drawText(*this, shown, 0, f((h - shown.height) / 2), brush(WindowBrushSet::Text));
    }
    if (!armed) return;
    const float left = f(w - h + 4);
    fillRectangle(left, 2, f(w), f(h - 2),
                  brush(overBox ? WindowBrushSet::ButtonBodyHover : WindowBrushSet::ButtonBody));
    drawShape(Shapes::kClear, left, 0, f(h - 4), f(h - 4), brush(WindowBrushSet::Text));
    drawRectangle(left, 2, f(w), f(h - 2), brush(WindowBrushSet::Border), 1);
  });
}

void TextClearButtonControl::procMouseEnter() {
  if (onClear) armed = !armPredicate || armPredicate();
  procPaint();
}

void TextClearButtonControl::procMouseMove(std::int32_t x, std::int32_t) {
  if (!armed) return;
  // The hit rectangle is the visible one; the box is placed on the full one.
  const bool over = x + visibleRect.x - fullRect.x >= fullRect.width - fullRect.height + 2;
  if (over == overBox) return;
  overBox = over;
  procPaint();
}

void TextClearButtonControl::procMouseLeave() {
  if (!onClear) return;
  armed = overBox = false;
  procPaint();
}

void TextClearButtonControl::procLButtonDown(std::int32_t, std::int32_t) {
  if (!overBox) return;
  armed = overBox = false;
  if (onClear) onClear();
}

}  // namespace Control
