// The transparent layer of a camera put over the frame where it lies in
// front of the opaque surfaces: read from the camera's depth and
// transparency images, bound as views, the pixels behind discarded.

#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

constexpr std::uint32_t kDepth = 1, kTransparent = 2, kTransparentDepth = 3;

void runTransparentComposite(const HostDraw& draw) {
  runDiscarding(draw, [&](std::uint32_t x, std::uint32_t y, float* out) {
    float depth[4], transparentDepth[4];
    loadOr0(draw.uavs[kDepth], x, y, depth);
    loadOr0(draw.uavs[kTransparentDepth], x, y, transparentDepth);
    if (!(transparentDepth[0] < depth[0])) return false;
    loadOr0(draw.uavs[kTransparent], x, y, out);
    return true;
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
