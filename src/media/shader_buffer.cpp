#include "media/shader_buffer.h"

#include "media/gpu_image.h"

namespace Media {

ShaderBufferInstance::~ShaderBufferInstance() = default;

template <typename Buffer>
std::shared_ptr<Gpu::ShaderResourceView> ShaderBuffer<Buffer>::getShaderResourceView() {
  if (!buffer_.shaderResourceView) buffer_.createShaderResourceView();
  return buffer_.shaderResourceView;
}

template <typename Buffer>
std::shared_ptr<Gpu::UnorderedAccessView> ShaderBuffer<Buffer>::getUnorderedAccessView() {
  if (!buffer_.unorderedAccessView) buffer_.createUnorderedAccessView();
  return buffer_.unorderedAccessView;
}

template <typename Buffer>
std::shared_ptr<Gpu::ShaderResourceView> ShaderBuffer<Buffer>::getCopyShaderResourceView() {
  if (copy_ == nullptr) {
    if constexpr (std::is_same_v<Buffer, RenderBuffer>) {
      copy_ = buffer_.toResourceBuffer(true);
    } else {
      copy_ = buffer_.clone();
    }
  }
  if (!copy_->shaderResourceView) copy_->createShaderResourceView();
  return copy_->shaderResourceView;
}

template <typename Buffer>
std::shared_ptr<Gpu::Texture2D> ShaderBuffer<Buffer>::getTexture() const {
  return buffer_.texture;
}

template <>
void ShaderBuffer<ResourceBuffer>::bindRenderTarget() {
  Direct3DService::Get()->setResourceRenderTarget(buffer_);
}

template <>
void ShaderBuffer<RenderBuffer>::bindRenderTarget() {
  buffer_.service->setRenderTarget(buffer_);
}

template class ShaderBuffer<ResourceBuffer>;
template class ShaderBuffer<RenderBuffer>;

}  // namespace Media
