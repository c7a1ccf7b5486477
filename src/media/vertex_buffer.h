#pragma once
// The small vertex-buffer holder every draw uses.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/direct3d_service.h"

namespace Media {

class VertexBufferCommon {
 public:
  // count vertices of stride bytes, from the data when given.
  static void create(VertexBufferCommon& holder, const void* vertices, std::uint32_t count, std::uint32_t stride);
  // A holder with a CPU copy: makes the buffer from the copy the first
  // time, then rewrites the whole buffer from it.
  void upload();

  std::shared_ptr<Gpu::Buffer> buffer;
  std::uint32_t vertexCount = 0;
  std::uint32_t stride = 0;
  Gpu::PrimitiveTopology topology = Gpu::PrimitiveTopology::TriangleStrip;
  std::vector<std::uint8_t> cpuCopy;  // empty for holders without one
};

}  // namespace Media
