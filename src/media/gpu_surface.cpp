#include "media/gpu_surface.h"

#include <cstring>

#include "media/direct2d_service.h"
#include "system/exception.h"

namespace Media {
namespace {

namespace D2d = Platform::D2d;
using Platform::HRESULT;

std::uint32_t bytesPerPixel(Gpu::Format format) {
  switch (format) {
    case Gpu::FORMAT_R16G16B16A16_FLOAT: return 8;
    case Gpu::FORMAT_A8_UNORM: return 1;
    default: return 4;
  }
}

HRESULT readBack(ResourceBuffer& image, const D2d::MappedRect& mapped) {
  Direct3DService* d3d = Direct3DService::Get();
  if (!image.texture) return D2d::D2DERR_NOT_INITIALIZED;
  std::shared_ptr<Gpu::Texture2D> staging;
  try {
    CpuAccessBuffer(&staging, image.width, image.height, image.format);
  } catch (const std::exception&) {
    return Platform::E_OUTOFMEMORY;
  }
  d3d->context->copyResource(*staging, *image.texture);
  Gpu::MappedSubresource from;
  const HRESULT hr = d3d->context->map(*staging, Gpu::MapType::Read, &from);
  if (Platform::failed(hr)) return hr;
  const std::size_t rowBytes = std::size_t{image.width} * bytesPerPixel(image.format);
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(mapped.bits + std::size_t{y} * mapped.pitch, static_cast<const std::uint8_t*>(from.data) + std::size_t{y} * from.rowPitch,
                rowBytes);
  d3d->context->unmap(*staging);
  return Platform::S_OK;
}

HRESULT upload(ResourceBuffer& image, const D2d::MappedRect& mapped) {
  if (!image.texture) return D2d::D2DERR_NOT_INITIALIZED;
  Direct3DService::Get()->context->updateSubresource(*image.texture, nullptr, mapped.bits, mapped.pitch, 0);
  return Platform::S_OK;
}

}  // namespace

Surface createSurface(ResourceBuffer& image) {
  Direct3DService* d3d = Direct3DService::Get();
  Surface surface;
  surface.context = d3d->d2dContext;
  if (!surface.context) {
    throw System::makeHresultException("buffer.As", "Media::ResourceBuffer::getSurface", D2d::D2DERR_NOT_INITIALIZED);
  }
  D2d::BitmapProperties properties;
  properties.pixelFormat = {static_cast<std::uint32_t>(image.format), D2d::AlphaMode::Premultiplied};
  properties.options = D2d::BITMAP_OPTIONS_TARGET | D2d::BITMAP_OPTIONS_CANNOT_DRAW;
  const HRESULT hr = surface.context->createBitmap({image.width, image.height}, nullptr, 0, properties, &surface.bitmap);
  System::checkHresult(hr, "buffer.As", "Media::ResourceBuffer::getSurface");
  surface.bitmap->load = [&image](const D2d::MappedRect& mapped) { return readBack(image, mapped); };
  surface.bitmap->store = [&image](const D2d::MappedRect& mapped) { return upload(image, mapped); };
  surface.context->setAntialiasMode(D2d::AntialiasMode::PerPrimitive);
  surface.context->setTextAntialiasMode(D2d::TextAntialiasMode::ClearType);
  return surface;
}

void clearImage(ResourceBuffer& image, const D2d::ColorF& color) {
  if (!image.texture) return;
  if (!image.renderTargetView) image.createRenderTargetView();
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  Direct3DService::Get()->context->clearRenderTargetView(*image.renderTargetView, rgba);
}

SurfaceDraw::SurfaceDraw(ResourceBuffer& image, const D2d::ColorF* clearTo) {
  // The context is shared: even preparing it happens under the lock.
  if (const auto& gpu = Direct3DService::Get()->context) gpuLock_ = gpu->lock();
  Direct2DService::Get()->factory->enter();
  locked_ = true;
  try {
    surface_ = createSurface(image);
  } catch (...) {
    end();
    throw;
  }
  if (clearTo != nullptr) {
    // Nothing of the image is kept: no need to read it back.
    surface_.bitmap->load = [](const D2d::MappedRect&) { return Platform::S_OK; };
  }
  surface_.context->setTarget(surface_.bitmap);
  surface_.context->beginDraw();
  open_ = true;
  if (clearTo != nullptr) surface_.context->clear(*clearTo);
}

SurfaceDraw::~SurfaceDraw() { end(); }

HRESULT SurfaceDraw::end() {
  HRESULT hr = Platform::S_OK;
  if (open_) {
    hr = surface_.context->endDraw();
    surface_.context->setTarget(nullptr);
    open_ = false;
  }
  if (locked_) {
    Direct2DService::Get()->factory->leave();
    locked_ = false;
  }
  if (gpuLock_.owns_lock()) gpuLock_.unlock();
  return hr;
}

}  // namespace Media
