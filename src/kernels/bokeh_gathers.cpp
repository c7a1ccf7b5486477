// The lens blur's gathers: each pixel the mean of the source under an
// n x n aperture, each tap weighed by the aperture mask's alpha, the mask's
// rows running upwards through the image. The direct gathers read texels
// (transparent or clamped outside), the sampled one a downscaled source
// bilinearly. Taps are summed in the shaders' order, rows of the mask
// outside, so each pixel's sum is the shader's.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernels/bands.h"
#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"
#include "kernels/sampling.h"

namespace Kernels {
namespace {

struct Bokeh {
  float offset[2];
  float step[2];
  float ratio[2];
  std::int32_t sampleNum;
};

// The mask's weights, row by row, and their total over the taps that
// count (a positive weight), summed in the shaders' order.
struct Aperture {
  std::int32_t n = 0;
  std::vector<float> weights;
  float total = 0;

  Aperture(const HostImage& mask, std::int32_t sampleNum) : n(std::max(sampleNum, 0)) {
    weights.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j) {
      for (std::int32_t i = 0; i < n; ++i) {
        float t[4];
        loadOr0(mask, i, j, t);
        weights[static_cast<std::size_t>(j * n + i)] = t[3];
        if (t[3] > 0) total += t[3];
      }
    }
  }
  float at(std::int32_t i, std::int32_t j) const { return weights[static_cast<std::size_t>(j * n + i)]; }
};

// Loads texels x0 ... x0 + count - 1 of row y: transparent outside, or
// (clampEdge) the nearest texel of the image.
void loadEdgeRow(const HostImage& image, std::int64_t x0, std::int64_t y, std::uint32_t count, bool clampEdge,
                 float* out) {
  if (clampEdge) y = std::clamp<std::int64_t>(y, 0, std::int64_t{image.height} - 1);
  loadRow(image, x0, y, count, clampEdge ? Outside::Clamp : Outside::Transparent, out);
}

template <bool clampEdge>
void runDirect(const HostDraw& draw) {
  const auto k = constantOf<Bokeh>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const Aperture aperture(draw.resources[1], k.sampleNum);
  const std::uint32_t width = draw.right - draw.left;
  const std::int32_t n = aperture.n;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4), row((std::size_t{width} + static_cast<std::size_t>(n)) * 4);
    std::vector<std::int64_t> px(width);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      for (std::uint32_t i = 0; i < width; ++i)
        px[i] = static_cast<std::int64_t>(std::floor(centre(draw.left + i) + k.offset[0] + 0.5f));
      const auto py = static_cast<std::int64_t>(std::floor(centre(y) + k.offset[1] + 0.5f));
      if (aperture.total > 0) {
        std::fill(colour.begin(), colour.end(), 0.0f);
        const std::int64_t base = px.front();
        bool consecutive = true;
        for (std::uint32_t i = 1; i < width; ++i) consecutive = consecutive && px[i] == base + i;
        for (std::int32_t j = 0; j < n; ++j) {
          const std::int64_t ty = py - 1 - j;
          if (consecutive) loadEdgeRow(source, base, ty, width + static_cast<std::uint32_t>(n), clampEdge, row.data());
          for (std::int32_t t = 0; t < n; ++t) {
            const float w = aperture.at(t, j);
            if (w <= 0) continue;
            for (std::uint32_t i = 0; i < width; ++i) {
              float texel[4];
              const float* v = texel;
              if (consecutive) {
                v = &row[(std::size_t{i} + static_cast<std::size_t>(t)) * 4];
              } else {
                loadEdgeRow(source, px[i] + t, ty, 1, clampEdge, texel);
              }
              float* o = &colour[std::size_t{i} * 4];
              for (int c = 0; c < 4; ++c) o[c] += v[c] * w;
            }
          }
        }
        for (float& v : colour) v /= aperture.total;
      } else {
        // Nothing weighs: the aperture's centre tap.
        for (std::uint32_t i = 0; i < width; ++i)
          loadEdgeRow(source, px[i] + n / 2, py - 1 - n / 2, 1, clampEdge, &colour[std::size_t{i} * 4]);
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data());
    }
  });
}

void shadeSampled(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Bokeh>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const Sampler sampler = Sampler::of(draw.samplers[0]);
  const Aperture aperture(draw.resources[1], k.sampleNum);
  const std::int32_t n = aperture.n;
  const float py = centre(y) * k.ratio[1] + k.offset[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float px = centre(x) * k.ratio[0] + k.offset[0];
    float* o = out + std::size_t{x - x0} * 4;
    if (!(aperture.total > 0)) {
      sample(source, sampler, px + static_cast<float>(n - 1) * 0.5f * k.step[0],
             py - static_cast<float>(n + 1) * 0.5f * k.step[1], o);
      continue;
    }
    float sum[4] = {0, 0, 0, 0};
    for (std::int32_t j = 0; j < n; ++j) {
      for (std::int32_t i = 0; i < n; ++i) {
        const float w = aperture.at(i, j);
        if (w <= 0) continue;
        float t[4];
        sample(source, sampler, px + static_cast<float>(i) * k.step[0], py - static_cast<float>(j + 1) * k.step[1], t);
        for (int c = 0; c < 4; ++c) sum[c] += t[c] * w;
      }
    }
    for (int c = 0; c < 4; ++c) o[c] = sum[c] / aperture.total;
  }
}

// The source has texels to read, and the aperture is a bounded one.
bool gatherFits(const HostDraw& draw) {
  return isFullTargetQuad(draw) && fitsFilter(draw) && draw.resources[0].width > 0 && draw.resources[0].height > 0 &&
         constantOf<Bokeh>(draw.psConstants[0]).sampleNum <= 256;
}

constexpr HostKernel kZero{&gatherFits, &runDirect<false>, nullptr, nullptr};
constexpr HostKernel kClamp{&gatherFits, &runDirect<true>, nullptr, nullptr};

}  // namespace

const HostKernel& bokehGatherZero() { return kZero; }
const HostKernel& bokehGatherClamp() { return kClamp; }
const HostKernel& bokehGatherSampled() { return FilterKernel<&shadeSampled, &gatherFits>::kKernel; }

}  // namespace Kernels
