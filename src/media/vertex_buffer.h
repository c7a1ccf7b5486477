#pragma once
// The small vertex-buffer holder every draw uses.
// (later) The vertex lists drawn through it.
#include <cstdint>
#include <memory>

#include "media/direct3d_service.h"

namespace Media {

class VertexBufferCommon {
 public:
  // count vertices of stride bytes, from the data when given.
  static void create(VertexBufferCommon& holder, const void* vertices, std::uint32_t count, std::uint32_t stride);

  std::shared_ptr<Gpu::Buffer> buffer;
  std::uint32_t vertexCount = 0;
  std::uint32_t stride = 0;
  Gpu::PrimitiveTopology topology = Gpu::PrimitiveTopology::TriangleStrip;
};

}  // namespace Media
