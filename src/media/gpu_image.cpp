#include "media/gpu_image.h"

#include <algorithm>
#include <cstring>

#include "media/cut_images.h"
#include "media/neighbours.h"
#include "media/resource_convert.h"
#include "media/shader_list.h"
#include "system/code_budget.h"
#include "system/exception.h"

namespace Media {
namespace {

// Every view of an image: its own format, the whole texture.
template <typename View>
void makeView(Direct3DService* service, const std::shared_ptr<Gpu::Texture2D>& texture,
              std::shared_ptr<View>* view, const char* call, const char* place) {
  view->reset();
  Platform::HRESULT hr = Platform::E_INVALIDARG;
  if constexpr (std::is_same_v<View, Gpu::RenderTargetView>) {
    hr = service->device->createRenderTargetView(texture, view);
  } else if constexpr (std::is_same_v<View, Gpu::ShaderResourceView>) {
    hr = service->device->createShaderResourceView(texture, view);
  } else {
    hr = service->device->createUnorderedAccessView(texture, view);
  }
  System::checkHresult(hr, call, place);
}

constexpr const char* kCreateTexture = "Direct3D.device->CreateTexture2D";

// A default-usage texture of one mip level; the views come later.
std::shared_ptr<Gpu::Texture2D> makeTexture(Direct3DService* service, std::uint32_t width, std::uint32_t height,
                                            Gpu::Format format, std::uint32_t bindFlags,
                                            const Gpu::SubresourceData* initialData, const char* place) {
  Gpu::Texture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = bindFlags;
  std::shared_ptr<Gpu::Texture2D> texture;
  const Platform::HRESULT hr = service->device->createTexture2D(desc, initialData, &texture);
  System::checkHresult(hr, kCreateTexture, place);
  return texture;
}

constexpr std::uint32_t kDrawable = Gpu::BIND_SHADER_RESOURCE | Gpu::BIND_RENDER_TARGET | Gpu::BIND_UNORDERED_ACCESS;
constexpr const char* kCreateRtv = "Direct3D.device->CreateRenderTargetView";
constexpr const char* kCreateSrv = "Direct3D.device->CreateShaderResourceView";
constexpr const char* kCreateUav = "Direct3D.device->CreateUnorderedAccessView";

std::uint32_t clampSide(std::uint32_t side) { return std::min(side, Gpu::kMaxTextureSide); }

bool emptySize(std::uint32_t width, std::uint32_t height) { return width == 0 && height == 0; }

// Bytes the device reads of one CPU row; 0 for a format it does not know.
std::uint64_t cpuRowBytes(Gpu::Format format, std::uint32_t width) {
  if (format == Gpu::FORMAT_G8R8_G8B8_UNORM) return (std::uint64_t{width} + 1) / 2 * 4;
  if (format == Gpu::FORMAT_A8_UNORM) return width;
  return std::uint64_t{width} * imageBytesPerPixel(format);
}

const std::shared_ptr<Gpu::ShaderResourceView>& viewOf(RenderBuffer& frame) {
  if (!frame.shaderResourceView) frame.createShaderResourceView();
  return frame.shaderResourceView;
}

RenderBuffer temporaryTarget(Gpu::Format format, std::uint32_t width, std::uint32_t height) {
  RenderBuffer target;
  target.format = format;
  target.sampleDesc = {1, 0};
  target.createTexture2D(width, height);
  return target;
}

constexpr std::uint64_t kBandBytes = std::uint64_t{16} << 20;

}  // namespace

bool forEachBand(std::uint32_t rows, std::uint64_t rowBytes,
                 const std::function<void(std::uint32_t first, std::uint32_t count)>& band) {
  const auto bandRows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kBandBytes / std::max<std::uint64_t>(rowBytes, 1), 1, rows));
  for (std::uint32_t first = 0; first < rows; first += bandRows) {
    if (first != 0 && System::CodeBudget::currentInterrupted()) return false;
    band(first, std::min(bandRows, rows - first));
  }
  return true;
}

// ---- GPU images ---------------------------------------------------------------

std::int32_t cutBefore(std::uint64_t askedSide) {
  return askedSide > Gpu::kMaxTextureSide ? static_cast<std::int32_t>((askedSide - Gpu::kMaxTextureSide + 1) / 2) : 0;
}

ResourceBuffer::ResourceBuffer(std::uint32_t width, std::uint32_t height, Gpu::Format format,
                               const Gpu::SubresourceData* initialData)
    : width(emptySize(width, height) ? 0 : clampSide(width)),
      height(emptySize(width, height) ? 0 : clampSide(height)),
      cutX(emptySize(width, height) ? 0 : cutBefore(width)),
      cutY(emptySize(width, height) ? 0 : cutBefore(height)),
      format(format ? format : Direct3DService::Get()->pixelFormat) {
  noteAskedSize(width, height);
  createTexture2D(initialData);
}

ResourceBuffer::~ResourceBuffer() { release(); }

std::unique_ptr<ResourceBuffer> ResourceBuffer::create(std::uint32_t width, std::uint32_t height, Gpu::Format format) {
  return std::make_unique<ResourceBuffer>(width, height, format);
}

void ResourceBuffer::release() {
  unorderedAccessView.reset();
  renderTargetView.reset();
  shaderResourceView.reset();
  texture.reset();
}

void ResourceBuffer::createTexture2D(const Gpu::SubresourceData* initialData) {
  release();
  if (width == 0 && height == 0) return;
  // The working format, masks and single floats are drawn into; so are the
  // half-float normal images of frame targets, whatever the working format.
  const bool drawable = format == service->pixelFormat || format == service->maskFormat ||
                        format == Gpu::FORMAT_R32_FLOAT || format == Gpu::FORMAT_R16G16B16A16_FLOAT;
  texture = makeTexture(service, width, height, format, drawable ? kDrawable : Gpu::BIND_SHADER_RESOURCE, initialData,
                        "Media::ResourceBuffer::createTexture2D");
}

void ResourceBuffer::createShaderResourceView() {
  makeView(service, texture, &shaderResourceView, kCreateSrv, "Media::ResourceBuffer::createShaderResourceView");
}

void ResourceBuffer::createRenderTargetView() {
  makeView(service, texture, &renderTargetView, kCreateRtv, "Media::ResourceBuffer::createRenderTargetView");
}

void ResourceBuffer::createUnorderedAccessView() {
  makeView(service, texture, &unorderedAccessView, kCreateUav, "Media::ResourceBuffer::createUnorderedAccessView");
}

void ResourceBuffer::upload(const ImageBuffer& image) {
  release();
  width = image.width;
  height = image.height;
  cutX = cutY = 0;
  format = image.format == 107 ? Gpu::FORMAT_G8R8_G8B8_UNORM : image.format;
  // Rows the pixel block does not hold are refused, not read past its end.
  const std::uint64_t row = cpuRowBytes(format, width);
  if (height != 0 && row != 0 &&
      (image.pitch < row || image.pixels.size() < std::uint64_t{height - 1} * image.pitch + row)) {
    throw System::makeHresultException(kCreateTexture, "Media::ResourceBuffer::createTexture2D", Platform::E_INVALIDARG);
  }
  if (std::uint64_t{height} * image.pitch <= kBandBytes) {
    const Gpu::SubresourceData data{image.pixels.data(), image.pitch, image.pixels.size()};
    createTexture2D(&data);
    return;
  }
  createTexture2D();
  // A band the device cannot take fails the picture as a texture it cannot
  // make does, rather than leaving its rows empty without a word.
  forEachBand(height, image.pitch, [&](std::uint32_t first, std::uint32_t count) {
    const Gpu::Box rows{0, first, 0, width, first + count, 1};
    System::checkHresult(service->context->writeTexture(*texture, &rows,
                                                        image.pixels.data() + std::size_t{first} * image.pitch,
                                                        image.pitch),
                         "Direct3D.context->UpdateSubresource", "Media::ResourceBuffer::upload");
  });
}

void ResourceBuffer::createFromImage(const ImageBuffer& image, YuvOption option) {
  // Not owned here: the caller keeps it.
  createFromImage(std::shared_ptr<const ImageBuffer>(std::shared_ptr<const ImageBuffer>(), &image), option);
}

void ResourceBuffer::createFromImage(std::shared_ptr<const ImageBuffer> image, YuvOption option) {
  if (image->format == service->pixelFormat) {
    upload(*image);
    return;
  }
  ResourceBuffer uploaded;
  uploaded.upload(*image);
  image.reset();
  ResourceConvert().convert(uploaded, *this, option);
}

void ResourceBuffer::clear(const float rgba[4]) {
  if (!renderTargetView) createRenderTargetView();
  service->context->clearRenderTargetView(*renderTargetView, rgba);
}

void ResourceBuffer::clearUnorderedAccessView(float value) {
  if (!unorderedAccessView) createUnorderedAccessView();
  const float values[4] = {value, value, value, value};
  service->context->clearUnorderedAccessViewFloat(*unorderedAccessView, values);
}

void ResourceBuffer::copyRegionFrom(ResourceBuffer& source, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                    std::uint32_t h) {
  if (x + w < width || y + h < height || !texture || !source.texture) return;
  const Gpu::Box box{x, y, 0, x + w, y + h, 1};
  service->context->copySubresourceRegion(*texture, 0, 0, 0, *source.texture, &box);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::clone() const {
  auto copy = std::make_unique<ResourceBuffer>(width, height);
  if (texture && copy->texture) service->context->copyResource(*copy->texture, *texture);
  return copy;
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::moveToNew() {
  auto moved = std::make_unique<ResourceBuffer>();
  std::swap(moved->width, width);
  std::swap(moved->height, height);
  std::swap(moved->cutX, cutX);
  std::swap(moved->cutY, cutY);
  std::swap(moved->format, format);
  moved->texture = std::move(texture);
  moved->renderTargetView = std::move(renderTargetView);
  moved->shaderResourceView = std::move(shaderResourceView);
  moved->unorderedAccessView = std::move(unorderedAccessView);
  return moved;
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::cloneCanvas(std::uint32_t newWidth, std::uint32_t newHeight,
                                                            std::int32_t x, std::int32_t y) const {
  auto canvas = std::make_unique<ResourceBuffer>(newWidth, newHeight);
  if (!canvas->texture) return canvas;
  const float transparent[4] = {0, 0, 0, 0};
  canvas->clear(transparent);
  // Placed on the canvas as asked: a cut canvas starts cutX, cutY in.
  const std::int64_t px = std::int64_t{x} - canvas->cutX;
  const std::int64_t py = std::int64_t{y} - canvas->cutY;
  const std::int64_t W = canvas->width;
  const std::int64_t H = canvas->height;
  const std::int64_t dx = std::max<std::int64_t>(px, 0);
  const std::int64_t dy = std::max<std::int64_t>(py, 0);
  const std::int64_t left = std::max<std::int64_t>(-px, 0);
  const std::int64_t top = std::max<std::int64_t>(-py, 0);
  const std::int64_t right = std::min<std::int64_t>(width, left + W - dx);
  const std::int64_t bottom = std::min<std::int64_t>(height, top + H - dy);
  if (dx < W && dy < H && left < right && top < bottom && texture) {
    const Gpu::Box box{static_cast<std::uint32_t>(left),  static_cast<std::uint32_t>(top),    0,
                       static_cast<std::uint32_t>(right), static_cast<std::uint32_t>(bottom), 1};
    service->context->copySubresourceRegion(*canvas->texture, static_cast<std::uint32_t>(dx),
                                            static_cast<std::uint32_t>(dy), 0, *texture, &box);
  }
  return canvas;
}

// ---- Frame targets ------------------------------------------------------------

void RenderBuffer::createTexture2D(std::uint32_t newWidth, std::uint32_t newHeight) {
  if (texture && newWidth == width && newHeight == height) return;
  width = newWidth;
  height = newHeight;
  unorderedAccessView.reset();
  renderTargetView.reset();
  shaderResourceView.reset();
  texture.reset();
  constexpr const char* kPlace = "Media::RenderBuffer::createTexture2D";
  if (sampleDesc.count != 1) throw System::makeHresultException(kCreateTexture, kPlace, Platform::E_INVALIDARG);
  std::uint32_t bind = Gpu::BIND_RENDER_TARGET | Gpu::BIND_SHADER_RESOURCE;
  if (format == service->pixelFormat) bind |= Gpu::BIND_UNORDERED_ACCESS;
  texture = makeTexture(service, width, height, format, bind, nullptr, kPlace);
}

void RenderBuffer::createRenderTargetView() {
  makeView(service, texture, &renderTargetView, kCreateRtv, "Media::RenderBuffer::createRenderTargetView");
}

void RenderBuffer::createShaderResourceView() {
  makeView(service, texture, &shaderResourceView, kCreateSrv, "Media::RenderBuffer::createShaderResourceView");
}

void RenderBuffer::createUnorderedAccessView() {
  makeView(service, texture, &unorderedAccessView, kCreateUav, "Media::RenderBuffer::createUnorderedAccessView");
}

std::unique_ptr<ResourceBuffer> RenderBuffer::toResourceBuffer(bool copy) {
  auto image = std::make_unique<ResourceBuffer>(width, height);
  if (!texture || !image->texture) return image;
  if (copy) {
    service->context->copyResource(*image->texture, *texture);
  } else {
    neighbours().shared.shaderList->opaque.drawRenderInput(*image, *this);
  }
  return image;
}

namespace {

using AuxiliaryMember = std::unique_ptr<ResourceBuffer> RenderBuffer::*;

// An auxiliary image of the target's size, cleared as its table says.
ResourceBuffer& auxiliary(RenderBuffer& frame, AuxiliaryMember member, Gpu::Format format, bool unorderedClear,
                          const float (&clear)[4]) {
  std::unique_ptr<ResourceBuffer>& image = frame.*member;
  if (!image) {
    auto made = ResourceBuffer::create(frame.width, frame.height, format);
    if (unorderedClear) {
      made->clearUnorderedAccessView(clear[0]);
    } else {
      made->clear(clear);
    }
    image = std::move(made);
  }
  return *image;
}

constexpr float kFar[4] = {1e10f, 1e10f, 1e10f, 1e10f};
constexpr float kTransparent[4] = {0, 0, 0, 0};
constexpr float kNoNormal[4] = {0, 0, 0, -1};

}  // namespace

void RenderBuffer::startCameraScope() {
  lights.clear();
  depthBuffer.reset();
  transparentBuffer.reset();
  transparentDepthBuffer.reset();
  normalBuffer.reset();
  normalTransparentBuffer.reset();
}

ResourceBuffer& RenderBuffer::getDepthBuffer() {
  return auxiliary(*this, &RenderBuffer::depthBuffer, Gpu::FORMAT_R32_FLOAT, true, kFar);
}

ResourceBuffer& RenderBuffer::getTransparentBuffer() {
  return auxiliary(*this, &RenderBuffer::transparentBuffer, format, false, kTransparent);
}

ResourceBuffer& RenderBuffer::getTransparentDepthBuffer() {
  return auxiliary(*this, &RenderBuffer::transparentDepthBuffer, Gpu::FORMAT_R32_FLOAT, true, kFar);
}

ResourceBuffer& RenderBuffer::getNormalBuffer() {
  return auxiliary(*this, &RenderBuffer::normalBuffer, Gpu::FORMAT_R16G16B16A16_FLOAT, false, kNoNormal);
}

ResourceBuffer& RenderBuffer::getNormalTransparentBuffer() {
  return auxiliary(*this, &RenderBuffer::normalTransparentBuffer, Gpu::FORMAT_R16G16B16A16_FLOAT, false, kNoNormal);
}

namespace {

// Formats whose host rows hold the texels as a staging copy would.
bool readsInPlace(Gpu::Format format) {
  switch (format) {
    case Gpu::FORMAT_R8G8B8A8_UNORM:
    case Gpu::FORMAT_B8G8R8A8_UNORM:
    case Gpu::FORMAT_B8G8R8X8_UNORM:
    case Gpu::FORMAT_R16G16B16A16_FLOAT:
    case Gpu::FORMAT_R32G32B32A32_FLOAT:
      return true;
    default:
      return false;
  }
}

}  // namespace

void readTexture(Gpu::Texture2D& texture, ImageBuffer& image, std::mutex* lock) {
  Direct3DService& service = *Direct3DService::Get();
  const Gpu::Texture2DDesc& desc = texture.desc();
  // A host image is read where it lies, without a staging copy.
  const Gpu::HostImage host = readsInPlace(desc.format) ? service.context->hostImage(texture) : Gpu::HostImage{};
  if (host && host.format == desc.format) {
    std::unique_lock<std::mutex> held;
    if (lock) held = std::unique_lock<std::mutex>(*lock);
    image.format = desc.format;
    image.create(desc.width, desc.height, host.rowPitch);
    std::memcpy(image.pixels.data(), host.data, std::size_t{desc.height} * host.rowPitch);
    return;
  }
  std::shared_ptr<Gpu::Texture2D> staging;
  CpuAccessBuffer(&staging, desc.width, desc.height, desc.format);
  service.context->copyResource(*staging, texture);
  Gpu::MappedSubresource mapped;
  const Platform::HRESULT hr = service.context->map(*staging, Gpu::MapType::Read, &mapped);
  System::checkHresult(hr, "Direct3D.context->Map", "Media::readTexture");
  try {
    std::unique_lock<std::mutex> held;
    if (lock) held = std::unique_lock<std::mutex>(*lock);
    image.format = desc.format;
    image.create(desc.width, desc.height, mapped.rowPitch);
    std::memcpy(image.pixels.data(), mapped.data, std::size_t{desc.height} * mapped.rowPitch);
  } catch (...) {
    service.context->unmap(*staging);
    throw;
  }
  service.context->unmap(*staging);
}

std::shared_ptr<ImageBuffer> RenderBuffer::readImage() {
  auto image = std::make_shared<ImageBuffer>();
  if (!texture) {
    image->format = format;
    return image;
  }
  readTexture(*texture, *image);
  return image;
}

namespace {

// The view drawn into a temporary target of the format and read back.
std::shared_ptr<ImageBuffer> readViewAs(const std::shared_ptr<Gpu::ShaderResourceView>& view, std::uint32_t width,
                                        std::uint32_t height, Gpu::Format target, bool straightAlpha) {
  Resource::ShaderList& list = *neighbours().shared.shaderList;
  PixelShader* shader = &list.copy;
  if (target == Gpu::FORMAT_R8G8B8A8_UNORM || target == Gpu::FORMAT_B8G8R8A8_UNORM) {
    shader = straightAlpha ? &list.unpremultiply : &list.clampPremultiplied;
  } else if (target == Gpu::FORMAT_B8G8R8X8_UNORM) {
    shader = &list.opaque;
  }
  RenderBuffer converted = temporaryTarget(target, width, height);
  shader->drawViewToRender(converted, view);
  return converted.readImage();
}

}  // namespace

std::shared_ptr<ImageBuffer> RenderBuffer::readImageAs(Gpu::Format target, bool straightAlpha) {
  if (target == 107 || target == Gpu::FORMAT_R16G16B16A16_SNORM) return ResourceConvert().convert(*this, target);
  return readViewAs(viewOf(*this), width, height, target, straightAlpha);
}

std::shared_ptr<ImageBuffer> ResourceBuffer::readImageAs(Gpu::Format target, bool straightAlpha) {
  if (!shaderResourceView) createShaderResourceView();
  return readViewAs(shaderResourceView, width, height, target, straightAlpha);
}

// ---- Read-back holder ---------------------------------------------------------

void ReadbackImage::copyFrom(RenderBuffer& frame) { copyFromView(viewOf(frame), frame.width, frame.height); }

void ReadbackImage::copyFromView(const std::shared_ptr<Gpu::ShaderResourceView>& view, std::uint32_t width,
                                 std::uint32_t height) {
  RenderBuffer converted = temporaryTarget(Gpu::FORMAT_R8G8B8A8_UNORM, width, height);
  shaderList->copy.drawViewToRender(converted, view);
  readTexture(*converted.texture, image, &mutex);
}

}  // namespace Media
