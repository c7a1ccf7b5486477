#pragma once
// GPU images and frame targets: a texture with views made on first use,
// clears, copies, read-back into CPU images, and the auxiliary images of
// the 3-D drawing paths.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/direct3d_service.h"
#include "media/image_buffer.h"
#include "media/shader_resource.h"
#include "media/yuv_format.h"

namespace Media {

// Long work on the rows of a large image (an upload, a conversion) goes in
// bands of about 16 MiB, in order, so that a render that an edit interrupts
// (system/code_budget.h) stops between two: false when it stopped, and
// what was made is then no result.
bool forEachBand(std::uint32_t rows, std::uint64_t rowBytes,
                 const std::function<void(std::uint32_t first, std::uint32_t count)>& band);

// A GPU image of premultiplied colour: the working format, the mask format
// and R32_FLOAT can be drawn into; other formats are read-only sources.
class ResourceBuffer : public Resource::ShaderResource, public Resource::ShaderStateResource, public Direct3DInstance {
 public:
  // Empty: no texture.
  ResourceBuffer() = default;
  // Working format (or the given one). Both sides 0 leave the image empty;
  // otherwise the texture is made at once, each side cut to 16384 about its
  // middle (cutX, cutY), so that what is kept of a picture drawn into it
  // stays where it would have been.
  ResourceBuffer(std::uint32_t width, std::uint32_t height, Gpu::Format format = Gpu::FORMAT_UNKNOWN,
                 const Gpu::SubresourceData* initialData = nullptr);
  ~ResourceBuffer();
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;

  static std::unique_ptr<ResourceBuffer> create(std::uint32_t width, std::uint32_t height, Gpu::Format format);

  // This image from a CPU image: uploaded as it is when it has the working
  // format, else converted to it. Large images go in bands (forEachBand).
  void createFromImage(const ImageBuffer& image, YuvOption option = {});
  // The same, letting go of the CPU image once it is on the device, before
  // the working-format image is made of it.
  void createFromImage(std::shared_ptr<const ImageBuffer> image, YuvOption option = {});
  // Size, format and pixels of the CPU image (YUY2 becomes G8R8_G8B8), in
  // bands when large.
  void upload(const ImageBuffer& image);
  void clear(const float rgba[4]);
  void clearUnorderedAccessView(float value);
  // Copies the source box [x, x + w) x [y, y + h) to the origin, only when
  // x + w and y + h (unsigned) reach this image's width and height.
  void copyRegionFrom(ResourceBuffer& source, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
  std::unique_ptr<ResourceBuffer> clone() const;
  // This image in a new owner, without a copy; this one is left empty.
  std::unique_ptr<ResourceBuffer> moveToNew();
  // The pixels in another drawable format, as RenderBuffer::readImageAs
  // gives them for 28, 87 and 88.
  std::shared_ptr<ImageBuffer> readImageAs(Gpu::Format format, bool straightAlpha);
  // A transparent working-format image of the new size with this one copied
  // to (x, y) of it as asked (a cut canvas keeps its middle).
  std::unique_ptr<ResourceBuffer> cloneCanvas(std::uint32_t newWidth, std::uint32_t newHeight, std::int32_t x,
                                              std::int32_t y) const;
  // 2-D drawing into the image goes through createSurface and SurfaceDraw
  // (media/gpu_surface.h).

  Gpu::Format getFormat() const { return format; }
  void createTexture2D(const Gpu::SubresourceData* initialData = nullptr);
  void createShaderResourceView();
  void createRenderTargetView();
  void createUnorderedAccessView();
  void release();

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The columns and rows of the image as asked that lie before what was
  // made of it (cutBefore): about half of what the cut at the largest side
  // left out, 0 when nothing was. A pass that places by the asked size (a margin, an
  // offset) adds them, so pixel (x, y) of the image is (x + cutX, y +
  // cutY) of the image as asked.
  std::int32_t cutX = 0;
  std::int32_t cutY = 0;
  Gpu::Format format = Gpu::FORMAT_UNKNOWN;
  std::shared_ptr<Gpu::Texture2D> texture;
  std::shared_ptr<Gpu::RenderTargetView> renderTargetView;
  std::shared_ptr<Gpu::ShaderResourceView> shaderResourceView;
  std::shared_ptr<Gpu::UnorderedAccessView> unorderedAccessView;
};

// What the largest side leaves out before the kept middle of a side asked
// for: half of the excess, rounded up, so that a picture centred on the
// image as asked lies (kept - picture) / 2, rounded down, in from the kept
// part's edge, as on an image that was not cut.
std::int32_t cutBefore(std::uint64_t askedSide);

// A frame target: its holder sets the format and sample description, then
// calls createTexture2D. Targets are single-sampled: the device makes no
// multisampled textures, so another sample count fails like a texture the
// device cannot make.
class RenderBuffer {
 public:
  // A camera light as the lighting pass reads it.
  struct Light {
    std::int32_t type = 0;  // 0 ambient, 1 directional
    float pos[3] = {};      // direction
    float col[4] = {};      // colour times brightness; the factor in the fourth
  };

  RenderBuffer() = default;
  RenderBuffer(const RenderBuffer&) = delete;
  RenderBuffer& operator=(const RenderBuffer&) = delete;
  RenderBuffer(RenderBuffer&&) = default;
  RenderBuffer& operator=(RenderBuffer&&) = default;

  // Nothing when the size is unchanged; else a new texture without views.
  void createTexture2D(std::uint32_t width, std::uint32_t height);
  void createRenderTargetView();
  void createShaderResourceView();
  void createUnorderedAccessView();

  // A working-format image of the frame: copied whole, or drawn opaque.
  std::unique_ptr<ResourceBuffer> toResourceBuffer(bool copy);

  // A camera scope starts: no lights, and the auxiliary images are made
  // afresh (cleared) when next asked for.
  void startCameraScope();
  // The auxiliary images, made on first request at the target's size.
  ResourceBuffer& getDepthBuffer();
  ResourceBuffer& getTransparentBuffer();
  ResourceBuffer& getTransparentDepthBuffer();
  ResourceBuffer& getNormalBuffer();
  ResourceBuffer& getNormalTransparentBuffer();

  // The pixels in the target's format, rows at the GPU's pitch.
  std::shared_ptr<ImageBuffer> readImage();
  // The pixels in another format; 28 and 87 straight or clamped
  // premultiplied, 88 opaque, 13 and 107 as YUV.
  std::shared_ptr<ImageBuffer> readImageAs(Gpu::Format format, bool straightAlpha);

  Direct3DService* service = Direct3DService::Get();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Gpu::Format format = Gpu::FORMAT_UNKNOWN;
  SampleDesc sampleDesc;
  std::shared_ptr<Gpu::Texture2D> texture;
  std::shared_ptr<Gpu::RenderTargetView> renderTargetView;
  std::shared_ptr<Gpu::ShaderResourceView> shaderResourceView;
  std::shared_ptr<Gpu::UnorderedAccessView> unorderedAccessView;
  std::unique_ptr<ResourceBuffer> depthBuffer;
  std::unique_ptr<ResourceBuffer> transparentBuffer;
  std::unique_ptr<ResourceBuffer> transparentDepthBuffer;
  std::unique_ptr<ResourceBuffer> normalBuffer;
  std::unique_ptr<ResourceBuffer> normalTransparentBuffer;
  std::vector<Light> lights;
};

// The CPU copy of the last frame that the preview and the player draw from:
// the render thread fills it, others read it under the mutex.
class ReadbackImage : public Resource::ShaderResource, public Resource::ShaderStateResource, public Direct3DInstance {
 public:
  void copyFrom(RenderBuffer& frame);
  void copyFromView(const std::shared_ptr<Gpu::ShaderResourceView>& view, std::uint32_t width, std::uint32_t height);

  ImageBuffer image;  // R8G8B8A8
  std::mutex mutex;
};

// Reads a texture back through a staging texture into a CPU image of its
// format, rows at the mapped pitch; under the lock when one is given.
void readTexture(Gpu::Texture2D& texture, ImageBuffer& image, std::mutex* lock = nullptr);

}  // namespace Media
