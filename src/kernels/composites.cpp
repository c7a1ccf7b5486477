// Composites: each row reads its sources, gives the colour (and the weight
// of dual-source blending, or the pixels the shader discards) and hands
// them to the output merger.
#include "kernels/composites.h"

#include <vector>

#include "kernels/bands.h"
#include "kernels/blend_modes.h"
#include "kernels/full_target.h"
#include "kernels/output_merger.h"
#include "kernels/sampling.h"
#include "kernels/texel_rows.h"

namespace Kernels {
namespace {

using Platform::Gpu::HostKernel;

constexpr float kLuma[3] = {0.299f, 0.587f, 0.114f};

bool acceptsTwoLoads(const HostDraw& draw) {
  return isFullTargetQuad(draw) && rowReadable(draw.resources[0]) && rowReadable(draw.resources[1]);
}

// ---- Blend modes against a copy of the target.

struct BlendConstant {
  std::int32_t blend;
  float alpha;
  std::int32_t offset[2];  // blend_compose_offset only
};

template <bool moved>
void runBlendCompose(const HostDraw& draw) {
  auto k = constantOf<BlendConstant>(draw.psConstants[0]);
  if (!moved) k.offset[0] = k.offset[1] = 0;
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> source(std::size_t{width} * 4), below(std::size_t{width} * 4), colour(std::size_t{width} * 4);
    std::vector<std::uint8_t> keep(width);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      loadRow(draw.resources[0], std::int64_t{draw.left} + k.offset[0], std::int64_t{y} + k.offset[1], width,
              Outside::Transparent, source.data());
      loadRow(draw.resources[1], draw.left, y, width, Outside::Transparent, below.data());
      bool discards = false;
      for (std::size_t i = 0; i < width; ++i) {
        bool kept = true;
        blendPixel(k.blend, &source[i * 4], &below[i * 4], k.alpha, kept, &colour[i * 4]);
        keep[i] = kept;
        discards |= !kept;
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data(), nullptr, discards ? keep.data() : nullptr);
    }
  });
}

bool acceptsBlendCompose(const HostDraw& draw) { return acceptsTwoLoads(draw) && !usesSecondSource(draw); }

// ---- Mixes weighted by a second source.

void runCopyPair(const HostDraw& draw) {
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4), weight(std::size_t{width} * 4);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      loadRow(draw.resources[0], draw.left, y, width, Outside::Transparent, colour.data());
      loadRow(draw.resources[1], draw.left, y, width, Outside::Transparent, weight.data());
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data(), weight.data());
    }
  });
}

// The mask placed on the frame: pixel centre p moved by `offset`, turned by
// the angle and scaled to texture coordinates about the mask's centre.
struct MaskPlacement {
  float offset[2];
  float inverseSize[2];
  float angleS;
  float angleC;

  float luminance(const HostImage& mask, const Sampler& s, float px, float py) const {
    const float qx = px + offset[0], qy = py + offset[1];
    const float u = (qx * angleC + qy * angleS) * inverseSize[0] + 0.5f;
    const float v = (-qx * angleS + qy * angleC) * inverseSize[1] + 0.5f;
    float c[4];
    sample(mask, s, u, v, c);
    return c[0] * kLuma[0] + c[1] * kLuma[1] + c[2] * kLuma[2];
  }
};

struct PartConstant {
  std::int32_t offset[2];
  MaskPlacement mask;
};

bool acceptsPartMask(const HostDraw& draw) {
  const HostImage& mask = draw.resources[1];
  return isFullTargetQuad(draw) && rowReadable(draw.resources[0]) && mask && knownFormat(mask.format) &&
         mask.width > 0 && mask.height > 0;
}

void runPartMask(const HostDraw& draw) {
  const auto k = constantOf<PartConstant>(draw.psConstants[0]);
  const Sampler s = Sampler::of(draw.samplers[0]);
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4), weight(std::size_t{width} * 4, 0.0f);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      loadRow(draw.resources[0], std::int64_t{draw.left} + k.offset[0], std::int64_t{y} + k.offset[1], width,
              Outside::Transparent, colour.data());
      for (std::uint32_t i = 0; i < width; ++i) {
        weight[i * 4 + 3] = k.mask.luminance(draw.resources[1], s, static_cast<float>(draw.left + i) + 0.5f,
                                             static_cast<float>(y) + 0.5f);
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data(), weight.data());
    }
  });
}

// ---- The mask image of the mask filter: its luminance as alpha.

bool acceptsMaskLuminance(const HostDraw& draw) {
  const HostImage& mask = draw.resources[0];
  return isFullTargetQuad(draw) && !usesSecondSource(draw) && mask && knownFormat(mask.format) && mask.width > 0 &&
         mask.height > 0;
}

void shadeMaskLuminance(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<MaskPlacement>(draw.psConstants[0]);
  const Sampler s = Sampler::of(draw.samplers[0]);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* o = out + std::size_t{x - x0} * 4;
    o[0] = o[1] = o[2] = 0;
    o[3] = k.luminance(draw.resources[0], s, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  }
}

void runMaskLuminance(const HostDraw& draw) { runFullTarget(draw, shadeMaskLuminance); }

}  // namespace

const HostKernel& blendComposePass() {
  static const HostKernel kernel{acceptsBlendCompose, runBlendCompose<false>};
  return kernel;
}
const HostKernel& blendComposeOffsetPass() {
  static const HostKernel kernel{acceptsBlendCompose, runBlendCompose<true>};
  return kernel;
}
const HostKernel& copyPairPass() {
  static const HostKernel kernel{acceptsTwoLoads, runCopyPair};
  return kernel;
}
const HostKernel& partMaskPass() {
  static const HostKernel kernel{acceptsPartMask, runPartMask};
  return kernel;
}
const HostKernel& maskLuminancePass() {
  static const HostKernel kernel{acceptsMaskLuminance, runMaskLuminance};
  return kernel;
}

}  // namespace Kernels
