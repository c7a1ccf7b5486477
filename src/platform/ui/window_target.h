#pragma once
// The 2-D render target of a window: its bitmap is the window's drawing
// surface, the size of the client area, and ending the outermost draw shows
// what the draw can have changed at once (the present: the area of its
// outermost clips, the whole surface for a draw outside any clip), even
// while the message loop is not running. Like any render target it can draw without a visible window, so
// tests read the drawn pixels back from getTarget().
//
// A surface that is lost (its pixels could not be allocated at a resize,
// or the display dropped it) makes endDraw report D2DERR_RECREATE_TARGET;
// recreateSurface then gives the target a fresh, empty surface of the
// window's client size, and the owner draws everything again.
#include <memory>

#include "platform/d2d/d2d.h"
#include "platform/ui/window.h"

namespace Platform::Ui {

constexpr HRESULT D2DERR_RECREATE_TARGET = static_cast<HRESULT>(0x8899000Cu);

class WindowRenderTarget : public D2d::RenderTarget {
 public:
  ~WindowRenderTarget();

  // Sizes the surface; its content is undefined until the next draw. Both
  // fail with D2DERR_WRONG_STATE while a draw is open.
  HRESULT resize(D2d::SizeU size);
  HRESULT recreateSurface();
  // Marks the surface lost, as the display does when it drops it.
  void loseSurface();
  HWND window() const { return window_; }

  struct Surface;
  std::shared_ptr<Surface> surface;

 private:
  friend HRESULT createWindowRenderTarget(HWND, std::shared_ptr<WindowRenderTarget>*);
  HWND window_ = nullptr;
};

// A target on the window's client area (B8G8R8A8, premultiplied). E_HANDLE
// for an invalid window.
HRESULT createWindowRenderTarget(HWND window, std::shared_ptr<WindowRenderTarget>* target);

}  // namespace Platform::Ui
