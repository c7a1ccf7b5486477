#pragma once
// The main window's render target: the one 2-D target every window and
// control draws on, its shared draw nesting, and the colour and picture
// sets made on it. Drawing coordinates are the window's device pixels.
//
// A lost drawing surface never ends the program: the end of the draw that
// finds it lost makes a new surface of the client size, drops the brushes
// and pictures made on the old one, and asks the window to be painted anew.
#include <memory>

#include "media/render_target.h"
#include "platform/ui/window_target.h"
#include "window/brush_set.h"

namespace Media {

class RenderTargetWindow : public RenderTarget {
 public:
  // The sets exist at once; they have no target until createRenderTarget.
  RenderTargetWindow();
  ~RenderTargetWindow();
  RenderTargetWindow(const RenderTargetWindow&) = delete;
  RenderTargetWindow& operator=(const RenderTargetWindow&) = delete;

  // Made once for the main window; a previous target is released first.
  void createRenderTarget(Platform::Ui::HWND window);
  // The surface's size follows the client area; called between draws.
  void resizeRenderTarget(std::int32_t width, std::int32_t height);

  std::shared_ptr<Platform::Ui::WindowRenderTarget> hwndTarget;
  DrawState windowDrawState;
  Window::WindowBrushSet brushSet;
  Window::WindowBitmapSet bitmapSet;

 private:
  void recreateSurface();
};

}  // namespace Media
