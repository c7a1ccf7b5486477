#include "media/vertex_buffer.h"

#include "system/exception.h"

namespace Media {

void VertexBufferCommon::create(VertexBufferCommon& holder, const void* vertices, std::uint32_t count,
                                std::uint32_t stride) {
  holder.vertexCount = count;
  holder.stride = stride;
  holder.buffer.reset();
  Gpu::BufferDesc desc;
  desc.byteWidth = count * stride;
  desc.bindFlags = Gpu::BIND_VERTEX_BUFFER;
  const Gpu::SubresourceData data{vertices, 0, 0};
  const Platform::HRESULT hr =
      Direct3DService::Get()->device->createBuffer(desc, vertices ? &data : nullptr, &holder.buffer);
  System::checkHresult(hr, "Direct3DService::Get().device->CreateBuffer", "Media::VertexBufferCommon::create");
}

void VertexBufferCommon::upload() {
  if (!buffer) {
    create(*this, cpuCopy.data(), static_cast<std::uint32_t>(cpuCopy.size() / stride), stride);
  } else {
    Direct3DService::Get()->context->updateSubresource(*buffer, nullptr, cpuCopy.data(), 0, 0);
  }
}

}  // namespace Media
