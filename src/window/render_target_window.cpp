#include "window/render_target_window.h"

#include <algorithm>

#include "system/exception.h"
#include "system/log.h"

namespace Media {

namespace Ui = Platform::Ui;

RenderTargetWindow::RenderTargetWindow() {
  drawState = &windowDrawState;
  windowDrawState.onSurfaceLost = [this] { recreateSurface(); };
}

RenderTargetWindow::~RenderTargetWindow() {
  // The target goes first, then the pictures and brushes made on it.
  windowDrawState.target.reset();
  target.reset();
  hwndTarget.reset();
  bitmapSet.releaseResources();
  brushSet.releaseResources();
}

void RenderTargetWindow::createRenderTarget(Ui::HWND window) {
  constexpr const char* kPlace = "Media::RenderTargetWindow::createRenderTarget";
  hwndTarget.reset();
  std::shared_ptr<Ui::WindowRenderTarget> made;
  const Platform::HRESULT hr = Ui::createWindowRenderTarget(window, &made);
  System::checkHresult(hr, "Direct2D.factory->CreateHwndRenderTarget", kPlace);
  hwndTarget = made;
  target = made;
  windowDrawState.target = made;
  const D2d::SizeU size = made->getPixelSize();
  rect = {0, 0, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)};
  origin = {0, 0};
  brushSet.target = made.get();
  bitmapSet.target = made.get();
}

void RenderTargetWindow::resizeRenderTarget(std::int32_t width, std::int32_t height) {
  if (!hwndTarget) return;
  const Platform::HRESULT hr =
      hwndTarget->resize({static_cast<std::uint32_t>(std::max(0, width)), static_cast<std::uint32_t>(std::max(0, height))});
  if (Platform::failed(hr))
    System::Log::warn("Media::RenderTargetWindow::resizeRenderTarget", "surface not resized (0x%08X).",
                      static_cast<unsigned>(hr));
}

void RenderTargetWindow::recreateSurface() {
  if (!hwndTarget) return;
  brushSet.releaseResources();
  bitmapSet.releaseResources();
  const Platform::HRESULT hr = hwndTarget->recreateSurface();
  if (Platform::failed(hr))
    System::Log::warn("Media::RenderTargetWindow::recreateSurface", "surface not made (0x%08X); trying again at the next paint.",
                      static_cast<unsigned>(hr));
  Ui::invalidateRect(hwndTarget->window());
}

}  // namespace Media
