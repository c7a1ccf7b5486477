#include "kernels/full_target.h"

#include <cmath>
#include <vector>

#include "kernels/bands.h"
#include "kernels/output_merger.h"
#include "kernels/texels.h"

namespace Kernels {
namespace {

bool whole(float v) { return std::floor(v) == v; }

// The four corners of the vertex buffer are those of clip space.
bool coversClipSpace(const HostDraw& draw) {
  const Platform::Gpu::HostVertexElement* position = nullptr;
  for (std::uint32_t i = 0; i < draw.elementCount; ++i) {
    if (std::strcmp(draw.elements[i].semanticName, "POSITION") == 0 && draw.elements[i].semanticIndex == 0)
      position = &draw.elements[i];
  }
  if (!position) return false;
  const Platform::Gpu::HostBytes& buffer = draw.vertexBuffers[position->slot];
  const std::uint32_t stride = draw.vertexStrides[position->slot];
  const std::uint32_t offset = draw.vertexOffsets[position->slot] + position->offset;
  float xy[4][2];
  int corners = 0;
  for (std::uint32_t v = 0; v < 4; ++v) {
    const std::size_t at = offset + std::size_t{v} * stride;
    if (!buffer.data || at + 8 > buffer.size) return false;
    std::memcpy(xy[v], buffer.data + at, 8);
    if (std::fabs(xy[v][0]) != 1 || std::fabs(xy[v][1]) != 1) return false;
    corners |= 1 << ((xy[v][0] > 0 ? 1 : 0) + (xy[v][1] > 0 ? 2 : 0));
  }
  // As a strip the two triangles tile the square: 0 and 3 lie opposite.
  return corners == 15 && xy[0][0] == -xy[3][0] && xy[0][1] == -xy[3][1];
}

}  // namespace

bool isFullTargetQuad(const HostDraw& draw) {
  if (draw.vertexShader != "quad_pos" && draw.vertexShader != "quad_pos_uv") return false;
  if (draw.topology != Platform::Gpu::PrimitiveTopology::TriangleStrip || draw.vertexCount != 4 ||
      draw.startVertex != 0 || draw.targetCount != 1 || !knownFormat(draw.targets[0].format)) {
    return false;
  }
  const Platform::Gpu::Viewport& vp = draw.viewport;
  if (!whole(vp.topLeftX) || !whole(vp.topLeftY) || !whole(vp.width) || !whole(vp.height)) return false;
  if (draw.rasterizer.cullMode != Platform::Gpu::CullMode::None ||
      draw.rasterizer.fillMode != Platform::Gpu::FillMode::Solid) {
    return false;
  }
  return coversClipSpace(draw);
}

void runFullTarget(const HostDraw& draw, ShadeRow shade) {
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      shade(draw, y, draw.left, draw.right, colour.data());
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data());
    }
  });
}

}  // namespace Kernels
