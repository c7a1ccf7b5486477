// The transparent layer of a camera put over the frame where it lies in
// front of the opaque surfaces: read from the camera's depth and
// transparency images, bound as views, the pixels behind discarded.
#include <vector>

#include "kernels/bands.h"
#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

constexpr std::uint32_t kDepth = 1, kTransparent = 2, kTransparentDepth = 3;

void runTransparentComposite(const HostDraw& draw) {
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4);
    std::vector<std::uint8_t> keep(width);
    for (std::uint32_t y = first; y < end; ++y) {
      bool discards = false;
      for (std::uint32_t i = 0; i < width; ++i) {
        const std::uint32_t x = draw.left + i;
        float depth[4], transparentDepth[4];
        loadOr0(draw.uavs[kDepth], x, y, depth);
        loadOr0(draw.uavs[kTransparentDepth], x, y, transparentDepth);
        keep[i] = transparentDepth[0] < depth[0];
        discards |= !keep[i];
        if (keep[i]) loadOr0(draw.uavs[kTransparent], x, y, &colour[std::size_t{i} * 4]);
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data(), nullptr, discards ? keep.data() : nullptr);
    }
  });
}

// The three views are of formats the kernels read (an unbound one reads
// zeros, as the shader's does).
bool compositeFits(const HostDraw& draw) {
  if (!isFullTargetQuad(draw) || usesSecondSource(draw)) return false;
  for (std::uint32_t slot : {kDepth, kTransparent, kTransparentDepth}) {
    const HostImage& view = draw.uavs[slot];
    if (view && !knownFormat(view.format)) return false;
  }
  return true;
}

constexpr HostKernel kTransparentComposite{&compositeFits, &runTransparentComposite, nullptr, nullptr};

}  // namespace

const HostKernel& transparentComposite() { return kTransparentComposite; }

}  // namespace Kernels
