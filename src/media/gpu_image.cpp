#include "media/gpu_image.h"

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
  if (Platform::failed(hr)) throw System::makeHresultException(call, place, hr);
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
  if (Platform::failed(hr)) throw System::makeHresultException(kCreateTexture, place, hr);
  return texture;
}

constexpr std::uint32_t kDrawable = Gpu::BIND_SHADER_RESOURCE | Gpu::BIND_RENDER_TARGET | Gpu::BIND_UNORDERED_ACCESS;
constexpr const char* kCreateRtv = "Direct3D.device->CreateRenderTargetView";
constexpr const char* kCreateSrv = "Direct3D.device->CreateShaderResourceView";
constexpr const char* kCreateUav = "Direct3D.device->CreateUnorderedAccessView";

}  // namespace

ResourceBuffer::ResourceBuffer(std::uint32_t width, std::uint32_t height, Gpu::Format format,
                               const Gpu::SubresourceData* initialData)
    : width(width), height(height), format(format ? format : Direct3DService::Get()->pixelFormat) {
  createTexture2D(initialData);
}

void ResourceBuffer::release() {
  unorderedAccessView.reset();
  renderTargetView.reset();
  shaderResourceView.reset();
  texture.reset();
}

void ResourceBuffer::createTexture2D(const Gpu::SubresourceData* initialData) {
  release();
  if (width == 0 || height == 0) return;
  const bool drawable =
      format == service->pixelFormat || format == service->maskFormat || format == Gpu::FORMAT_R32_FLOAT;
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

void RenderBuffer::createTexture2D(std::uint32_t newWidth, std::uint32_t newHeight) {
  if (texture && newWidth == width && newHeight == height) return;
  width = newWidth;
  height = newHeight;
  unorderedAccessView.reset();
  renderTargetView.reset();
  shaderResourceView.reset();
  texture.reset();
  texture = makeTexture(service, width, height, format, kDrawable, nullptr, "Media::RenderBuffer::createTexture2D");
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

}  // namespace Media
