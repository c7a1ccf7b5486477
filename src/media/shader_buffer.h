#pragma once
// A GPU image handed to a script's shader: the object image or a temporary
// buffer (ShaderResourceBuffer) or the frame (ShaderRenderBuffer), with the
// views a pass binds. A buffer that one pass both reads and writes is read
// through a private copy, made on first request and kept with the wrapper.
// The wrapped buffer is not owned and must outlive the wrapper.
#include <memory>

#include "media/direct3d_service.h"

namespace Media {

class ResourceBuffer;
class RenderBuffer;

class ShaderBufferInstance {
 public:
  virtual ~ShaderBufferInstance();
  // Binds the buffer as the only render target, with a viewport over it.
  virtual void bindRenderTarget() = 0;
  virtual std::shared_ptr<Gpu::ShaderResourceView> getShaderResourceView() = 0;
  virtual std::shared_ptr<Gpu::UnorderedAccessView> getUnorderedAccessView() = 0;
  // The view of a copy of the buffer as it is now.
  virtual std::shared_ptr<Gpu::ShaderResourceView> getCopyShaderResourceView() = 0;
  // The wrapped buffer, as identity.
  virtual const void* getBuffer() const = 0;
  // Its texture (a buffer is replaced when its texture is).
  virtual std::shared_ptr<Gpu::Texture2D> getTexture() const = 0;

 protected:
  std::unique_ptr<ResourceBuffer> copy_;
};

// The two kinds differ in how they are bound as target and copied.
template <typename Buffer>
class ShaderBuffer final : public ShaderBufferInstance {
 public:
  explicit ShaderBuffer(Buffer& buffer) : buffer_(buffer) {}
  void bindRenderTarget() override;
  std::shared_ptr<Gpu::ShaderResourceView> getShaderResourceView() override;
  std::shared_ptr<Gpu::UnorderedAccessView> getUnorderedAccessView() override;
  std::shared_ptr<Gpu::ShaderResourceView> getCopyShaderResourceView() override;
  const void* getBuffer() const override { return &buffer_; }
  std::shared_ptr<Gpu::Texture2D> getTexture() const override;

 private:
  Buffer& buffer_;
};

using ShaderResourceBuffer = ShaderBuffer<ResourceBuffer>;
using ShaderRenderBuffer = ShaderBuffer<RenderBuffer>;

}  // namespace Media
