#include "control/widget_paint.h"

#include "window/window_service.h"

namespace Control {

D2d::Brush& brush(std::size_t index) { return Window::WindowService::Get()->brushSet[index]; }

D2d::Bitmap& bitmap(std::size_t index) { return Window::WindowService::Get()->bitmapSet[index]; }

std::size_t stateColor(const Window::WindowMouse& target) {
  if (!target.enabled) return WindowBrushSet::ButtonBodyDisable;
  if (target.pressed) return WindowBrushSet::ButtonBodyPress;
  if (target.hovered) return WindowBrushSet::ButtonBodyHover;
  return WindowBrushSet::ButtonBody;
}

std::size_t textColor(const Window::WindowMouse& target) {
  return target.enabled ? WindowBrushSet::Text : WindowBrushSet::TextDisable;
}

void drawFrame(Window::WindowControlRenderTarget& control) {
  control.drawRectangle(0, 0, static_cast<float>(control.fullRect.width), static_cast<float>(control.fullRect.height),
                        brush(WindowBrushSet::Border), 2);
}

MeasuredText measureText(Resource::TextFormat& format, const std::wstring& text) {
  Resource::TextLayout layout;
  layout.layout.reset(Resource::TextLayout::create(format.get(), text));
  const Resource::TextLayout::Size size = layout.getSize();
  return {layout.layout.get(), size.width, size.height};
}

MeasuredText measureTrimmed(Resource::TextFormat& format, const std::wstring& text, std::int32_t width) {
  MeasuredText whole = measureText(format, text);
  if (whole.width <= width) return whole;
  const Platform::DWrite::InlineObject* sign = format.getTrimmingSign();
  const std::wstring ellipsis = sign != nullptr ? sign->sign : L"\u2026";
  // Cut whole characters until the rest and the sign fit (none left: the sign alone).
  std::size_t keep = text.size();
  while (keep > 0) {
    --keep;
    if (keep > 0 && (text[keep] & 0xFC00) == 0xDC00) --keep;
    MeasuredText cut = measureText(format, text.substr(0, keep) + ellipsis);
    if (cut.width <= width || keep == 0) return cut;
  }
  return measureText(format, ellipsis);
}

void drawText(Media::RenderTarget& target, const MeasuredText& text, float x, float y, D2d::Brush& brush) {
  target.target->drawTextLayout({static_cast<float>(target.origin.x) + x, static_cast<float>(target.origin.y) + y},
                                *text.layout, brush, D2d::DRAW_TEXT_OPTIONS_CLIP);
}

}  // namespace Control
