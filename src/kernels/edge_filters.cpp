// The passes of the border, bevel, edge and sharpen filters: weighted
// sums of the alpha around each pixel, the 3 x 3 gradient, the unsharp
// mask. Taps are summed in the shaders' order.
#include <cmath>
#include <vector>

#include "kernels/filter_kernels.h"
#include "kernels/pixel_filter.h"
#include "kernels/sampling.h"

namespace Kernels {
namespace {

// The band of the border: a cone-weighted sum of the alpha around each
// pixel, eased to opaque once it reaches `limit`.
struct Border {
  float color[4];
  float offset[2];
  float step[2];
  float ratio[2];
  std::int32_t range;
  float inverseRange;
  float limit;
};

float cone(std::int32_t dx, std::int32_t dy, float inverseRange) {
  return 1 - hmin(std::sqrt(static_cast<float>(dx * dx + dy * dy)) * inverseRange, 1.0f);
}

float eased(float s, float limit) {
  const float k = saturate1(s / limit);
  return k * k * (3 - 2 * k);
}

// The tap window spans dx in [-range, range), dy in [-range, range].
void directCoverage(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* coverage) {
  const auto k = constantOf<Border>(draw.psConstants[0]);
  const std::int32_t r = k.range;
  const std::size_t n = x1 - x0;
  std::vector<std::int64_t> px(n);
  for (std::size_t i = 0; i < n; ++i) px[i] = static_cast<std::int64_t>(std::floor(centre(x0 + static_cast<std::uint32_t>(i)) + k.offset[0]));
  const auto py = static_cast<std::int64_t>(std::floor(centre(y) + k.offset[1]));
  const std::int64_t base = std::min(px.front(), px.back()) - r;
  const std::int64_t span = std::max(px.front(), px.back()) + r - base;
  std::vector<float> row(static_cast<std::size_t>(span) * 4), alpha(static_cast<std::size_t>(span));
  std::vector<float> sum(n, 0.0f);
  // Whole-pixel offsets put the taps of neighbouring pixels side by side.
  bool consecutive = true;
  for (std::size_t i = 1; i < n; ++i) consecutive = consecutive && px[i] == px[0] + static_cast<std::int64_t>(i);
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    loadRow(draw.resources[0], base, py + dy, static_cast<std::uint32_t>(span), Outside::Transparent, row.data());
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = row[i * 4 + 3];
    for (std::int32_t dx = -r; dx < r; ++dx) {
      const float w = cone(dx, dy, k.inverseRange);
      if (consecutive) {
        const float* a = &alpha[static_cast<std::size_t>(px.front() + dx - base)];
        for (std::size_t i = 0; i < n; ++i) sum[i] += a[i] * w;
      } else {
        for (std::size_t i = 0; i < n; ++i) sum[i] += alpha[static_cast<std::size_t>(px[i] + dx - base)] * w;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) coverage[i] = eased(sum[i], k.limit);
}

void sampledCoverage(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* coverage) {
  const auto k = constantOf<Border>(draw.psConstants[0]);
  const Sampler sampler = Sampler::of(draw.samplers[0]);
  const std::int32_t r = k.range;
  const float py = centre(y) * k.ratio[1] + k.offset[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float px = centre(x) * k.ratio[0] + k.offset[0];
    float s = 0;
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      for (std::int32_t dx = -r; dx < r; ++dx) {
        float t[4];
        sample(draw.resources[0], sampler, px + static_cast<float>(dx + r) * k.step[0],
               py + static_cast<float>(dy + r) * k.step[1], t);
        s += t[3] * cone(dx, dy, k.inverseRange);
      }
    }
    coverage[x - x0] = eased(s, k.limit);
  }
}

using Coverage = void (*)(const HostDraw&, std::uint32_t, std::uint32_t, std::uint32_t, float*);

// The pattern tiled from the band's top-left corner.
template <Coverage C, bool Pattern>
void shadeBorder(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  std::vector<float> coverage(x1 - x0);
  C(draw, y, x0, x1, coverage.data());
  const auto k = constantOf<Border>(draw.psConstants[0]);
  const HostImage& pattern = draw.resources[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* o = out + std::size_t{x - x0} * 4;
    if (Pattern) {
      loadTexel(pattern, x % pattern.width, y % pattern.height, o);
    } else {
      for (int c = 0; c < 4; ++c) o[c] = k.color[c];
    }
    for (int c = 0; c < 4; ++c) o[c] *= coverage[x - x0];
  }
}

bool borderDirectFits(const HostDraw& draw) { return constantOf<Border>(draw.psConstants[0]).range >= 0; }
bool borderSampledFits(const HostDraw& draw) { return static_cast<bool>(draw.resources[0]); }
bool patternBound(const HostDraw& draw) { return static_cast<bool>(draw.resources[1]); }
bool borderDirectPatternFits(const HostDraw& draw) { return borderDirectFits(draw) && patternBound(draw); }
bool borderSampledPatternFits(const HostDraw& draw) { return borderSampledFits(draw) && patternBound(draw); }

// Lights one side of the alpha edge and shades the other.
struct Bevel {
  float step[2];
  float depth;
  std::int32_t sampleNum;
};

float alphaAt(const HostImage& source, float px, float py) {
  float t[4];
  loadOr0(source, static_cast<std::int64_t>(std::floor(px)), static_cast<std::int64_t>(std::floor(py)), t);
  return t[3];
}

void shadeBevel(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Bevel>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  loadRow(source, x0, y, x1 - x0, Outside::Transparent, out);
  const float py = centre(y);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    if (c[3] < 0.001f) continue;
    const float px = centre(x);
    float s = 0;
    for (std::int32_t i = 1; i <= k.sampleNum; ++i) {
      const float fi = static_cast<float>(i);
      s += alphaAt(source, px + fi * k.step[0], py + fi * k.step[1]) -
           alphaAt(source, px - fi * k.step[0], py - fi * k.step[1]);
    }
    for (int i = 0; i < 3; ++i) c[i] = saturate1(c[i] / c[3] + s * k.depth) * c[3];
  }
}

// Edge extraction: the Prewitt gradient of a value of each texel over
// the 3 x 3 neighbourhood (coordinates clamped to the image).
struct Edge {
  float color[4];
  float limit;
  float ratio;
};

enum class EdgeOf { Alpha, Luminance, Colour };

float prewitt(const float v[9]) {
  const float gx = (v[2] + v[5] + v[8]) - (v[0] + v[3] + v[6]);
  const float gy = (v[6] + v[7] + v[8]) - (v[0] + v[1] + v[2]);
  return std::sqrt(gx * gx + gy * gy);
}

template <EdgeOf Of>
void shadeEdge(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Edge>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const auto clampTo = [](std::int64_t v, std::int64_t size) { return std::min<std::int64_t>(std::max<std::int64_t>(v, 0), size - 1); };
  for (std::uint32_t x = x0; x < x1; ++x) {
    float v[3][9];
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        float t[4];
        loadOr0(source, clampTo(std::int64_t{x} + i - 1, source.width), clampTo(std::int64_t{y} + j - 1, source.height), t);
        float yuv[3];
        toYCbCr(t, yuv);
        v[0][j * 3 + i] = Of == EdgeOf::Alpha ? t[3] : yuv[0];
        v[1][j * 3 + i] = yuv[1];
        v[2][j * 3 + i] = yuv[2];
      }
    }
    float m = prewitt(v[0]);
    if (Of == EdgeOf::Colour) m = m + prewitt(v[1]) + prewitt(v[2]);
    float centreTexel[4];
    loadOr0(source, clampTo(x, source.width), clampTo(y, source.height), centreTexel);
    const float f = saturate1((m - k.limit) * k.ratio);
    float* o = out + std::size_t{x - x0} * 4;
    for (int c = 0; c < 4; ++c) o[c] = k.color[c] * f * centreTexel[3];
  }
}

// The unsharp mask: the difference from the blur added, each channel kept
// within 0 ... alpha.
void shadeSharpen(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const float level = constantOf<float>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    float b[4];
    loadOr0(draw.resources[1], x, y, b);
    for (int i = 0; i < 3; ++i) c[i] = hmin(hmax(c[i] + (c[i] - b[i]) * level, 0.0f), c[3]);
  }
}

}  // namespace

const HostKernel& borderDirectColor() {
  return FilterKernel<&shadeBorder<&directCoverage, false>, &borderDirectFits>::kKernel;
}
const HostKernel& borderDirectPattern() {
  return FilterKernel<&shadeBorder<&directCoverage, true>, &borderDirectPatternFits>::kKernel;
}
const HostKernel& borderSampledColor() {
  return FilterKernel<&shadeBorder<&sampledCoverage, false>, &borderSampledFits>::kKernel;
}
const HostKernel& borderSampledPattern() {
  return FilterKernel<&shadeBorder<&sampledCoverage, true>, &borderSampledPatternFits>::kKernel;
}
const HostKernel& bevel() { return FilterKernel<&shadeBevel>::kKernel; }
const HostKernel& edgeAlpha() { return FilterKernel<&shadeEdge<EdgeOf::Alpha>>::kKernel; }
const HostKernel& edgeColor() { return FilterKernel<&shadeEdge<EdgeOf::Colour>>::kKernel; }
const HostKernel& edgeLuminance() { return FilterKernel<&shadeEdge<EdgeOf::Luminance>>::kKernel; }
const HostKernel& sharpen() { return FilterKernel<&shadeSharpen>::kKernel; }

}  // namespace Kernels
