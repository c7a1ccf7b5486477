#pragma once
// What the drawn widgets share when they paint: the frame every paint runs
// in (nothing unless the control shows a visible area; clipped to that
// area, drawing relative to the control's full rectangle), the colours of
// the main window's colour set, the state colour that follows hover, press
// and disable, the outline frame, and measured text laid out in a format.
// User-interface thread only; needs the window service.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media/text_format.h"
#include "window/brush_set.h"
#include "window/window_control.h"

namespace Control {

namespace D2d = Platform::D2d;
using Window::WindowBrushSet;

D2d::Brush& brush(std::size_t index);
D2d::Bitmap& bitmap(std::size_t index);

// ButtonBodyDisable, ButtonBodyPress, ButtonBodyHover or ButtonBody.
std::size_t stateColor(const Window::WindowMouse& target);
// Text, or TextDisable while the target is disabled.
std::size_t textColor(const Window::WindowMouse& target);

// Runs draw with the control as the current drawing area, origin at the
// corner of its full rectangle; nothing when it is hidden or has no
// visible area.
template <typename Draw>
void paintFrame(Window::WindowControlRenderTarget& control, Draw&& draw) {
  if (!control.isDrawable()) return;
  Media::RenderTarget::DrawScope scope = control.visibleScope();
  control.origin = {control.fullRect.x, control.fullRect.y};
  draw();
}

// The 2-pixel outline in Border over the whole control.
void drawFrame(Window::WindowControlRenderTarget& control);

// A text laid out in a format, with its extent rounded up.
struct MeasuredText {
  std::shared_ptr<Platform::DWrite::TextLayout> layout;
  std::int32_t width = 0;
  std::int32_t height = 0;
};
MeasuredText measureText(Resource::TextFormat& format, const std::wstring& text);
// The text cut at its end, with the format's ellipsis sign, to fit a width.
MeasuredText measureTrimmed(Resource::TextFormat& format, const std::wstring& text, std::int32_t width);
// At a point relative to the origin of the target.
void drawText(Media::RenderTarget& target, const MeasuredText& text, float x, float y, D2d::Brush& brush);

}  // namespace Control
