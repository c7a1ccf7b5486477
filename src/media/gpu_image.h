#pragma once
// GPU images and frame targets: a texture with views made on first use.
// (later) The rest of both classes: clearing, copies, read-back, the
// auxiliary images of the 3-D paths and the Direct2D surface.
#include <cstdint>
#include <memory>

#include "media/direct3d_service.h"

namespace Media {

// A GPU image: the working format, the mask format and R32_FLOAT can be
// drawn into; other formats are read-only sources.
class ResourceBuffer : public Direct3DInstance {
 public:
  ResourceBuffer() = default;
  // A width x height image, in the working format when the format is 0.
  ResourceBuffer(std::uint32_t width, std::uint32_t height, Gpu::Format format = Gpu::FORMAT_UNKNOWN,
                 const Gpu::SubresourceData* initialData = nullptr);
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;

  Gpu::Format getFormat() const { return format; }
  void createTexture2D(const Gpu::SubresourceData* initialData = nullptr);
  void createShaderResourceView();
  void createRenderTargetView();
  void createUnorderedAccessView();
  void release();

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Gpu::Format format = Gpu::FORMAT_UNKNOWN;
  std::shared_ptr<Gpu::Texture2D> texture;
  std::shared_ptr<Gpu::RenderTargetView> renderTargetView;
  std::shared_ptr<Gpu::ShaderResourceView> shaderResourceView;
  std::shared_ptr<Gpu::UnorderedAccessView> unorderedAccessView;
};

// A frame target: its holder sets the format and sample description, then
// calls createTexture2D.
class RenderBuffer {
 public:
  void createTexture2D(std::uint32_t width, std::uint32_t height);
  void createRenderTargetView();
  void createShaderResourceView();
  void createUnorderedAccessView();

  Direct3DService* service = Direct3DService::Get();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Gpu::Format format = Gpu::FORMAT_UNKNOWN;
  SampleDesc sampleDesc;
  std::shared_ptr<Gpu::Texture2D> texture;
  std::shared_ptr<Gpu::RenderTargetView> renderTargetView;
  std::shared_ptr<Gpu::ShaderResourceView> shaderResourceView;
  std::shared_ptr<Gpu::UnorderedAccessView> unorderedAccessView;
};

}  // namespace Media
