#include "platform/ui/window_target.h"

#include "platform/d2d/d2d_impl.h"
#include "platform/ui/window_internal.h"

namespace Platform::Ui {

struct WindowRenderTarget::Surface {
  HWND window = nullptr;
  bool lost = false;
};

namespace {

// A new surface bitmap whose end of drawing shows it; a null image marks
// the surface lost.
std::shared_ptr<D2d::Bitmap> makeSurface(WindowRenderTarget& target, D2d::SizeU size) {
  auto bitmap = std::make_shared<D2d::Bitmap>();
  bitmap->impl->properties.pixelFormat = {D2d::FORMAT_B8G8R8A8_UNORM, D2d::AlphaMode::Premultiplied};
  bitmap->impl->properties.options = D2d::BITMAP_OPTIONS_TARGET;
  bitmap->impl->image = QImage(static_cast<int>(std::max(1u, size.width)), static_cast<int>(std::max(1u, size.height)),
                               QImage::Format_ARGB32_Premultiplied);
  const std::shared_ptr<WindowRenderTarget::Surface> surface = target.surface;
  if (bitmap->impl->image.isNull()) surface->lost = true;
  else bitmap->impl->image.fill(Qt::black);
  // The bitmap owns the hook, so its pixels outlive every call.
  bitmap->store = [surface, pixels = bitmap->impl.get()](const D2d::MappedRect&) -> HRESULT {
    if (surface->lost) return D2DERR_RECREATE_TARGET;
    presentWindow(surface->window, pixels->drawn);
    return S_OK;
  };
  return bitmap;
}

void attach(WindowRenderTarget& target, D2d::SizeU size) {
  std::shared_ptr<D2d::Bitmap> bitmap = makeSurface(target, size);
  target.setTarget(bitmap);
  setWindowSurface(target.window(), target.surface->lost ? nullptr : bitmap);
}

}  // namespace

WindowRenderTarget::~WindowRenderTarget() {
  if (surface && isWindow(surface->window) && getTarget()) setWindowSurface(surface->window, nullptr);
}

HRESULT WindowRenderTarget::resize(D2d::SizeU size) {
  if (impl->depth > 0) return D2d::D2DERR_WRONG_STATE;
  if (getTarget() && getPixelSize().width == std::max(1u, size.width) &&
      getPixelSize().height == std::max(1u, size.height) && !surface->lost)
    return S_OK;
  attach(*this, size);
  return surface->lost ? E_OUTOFMEMORY : S_OK;
}

HRESULT WindowRenderTarget::recreateSurface() {
  if (impl->depth > 0) return D2d::D2DERR_WRONG_STATE;
  surface->lost = false;
  attach(*this, windowClientSize(window_));
  return surface->lost ? E_OUTOFMEMORY : S_OK;
}

void WindowRenderTarget::loseSurface() {
  surface->lost = true;
  setWindowSurface(window_, nullptr);
}

HRESULT createWindowRenderTarget(HWND window, std::shared_ptr<WindowRenderTarget>* target) {
  if (target == nullptr) return E_POINTER;
  if (!isWindow(window)) return E_HANDLE;
  auto made = std::make_shared<WindowRenderTarget>();
  made->window_ = window;
  made->surface = std::make_shared<WindowRenderTarget::Surface>();
  made->surface->window = window;
  attach(*made, windowClientSize(window));
  if (made->surface->lost) return E_OUTOFMEMORY;
  *target = std::move(made);
  return S_OK;
}

}  // namespace Platform::Ui
