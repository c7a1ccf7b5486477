// The passes of the light, border blur, glow and diffusion filters: box
// sums along one axis (running sums within a row or a strip of columns,
// so a pass costs the same whatever its range), the bright part of an
// image, the smears of the glow's rays and of the directional blur, and
// the per-pixel combinations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernels/bands.h"
#include "kernels/filter_kernels.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

// A box pass: out(p) = finish(sum of count texels from p + first along
// the axis, transparent outside the source).
struct Window {
  bool vertical = false;
  std::int32_t first = 0;
  std::int32_t count = 0;
};

// Four floats of colour from each of `pixels` window sums.
using Finish = void (*)(const HostDraw& draw, const float* sums, std::size_t pixels, float* out);

void windowRows(const HostDraw& draw, const Window& w, Finish finish, std::uint32_t firstRow, std::uint32_t endRow) {
  const std::uint32_t width = draw.right - draw.left;
  const std::int64_t from = std::int64_t{draw.left} + w.first;
  const std::size_t padded = width + static_cast<std::size_t>(w.count);
  std::vector<float> line(padded * 4), sums(std::size_t{width} * 4), out(std::size_t{width} * 4);
  for (std::uint32_t y = firstRow; y < endRow && !bandGivesWay(); ++y) {
    loadRow(draw.resources[0], from, y, static_cast<std::uint32_t>(padded), Outside::Transparent, line.data());
    float sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(w.count); ++i)
      for (int c = 0; c < 4; ++c) sum[c] += line[i * 4 + c];
    for (std::size_t x = 0; x < width; ++x) {
      const float* add = &line[(x + static_cast<std::size_t>(w.count) - 1) * 4];
      for (int c = 0; c < 4; ++c) {
        sum[c] += add[c];
        sums[x * 4 + c] = sum[c];
        sum[c] -= line[x * 4 + c];
      }
    }
    finish(draw, sums.data(), width, out.data());
    mergeRow(draw, 0, y, draw.left, draw.right, out.data());
  }
}

void windowStrip(const HostDraw& draw, const Window& w, Finish finish, std::uint32_t x0, std::uint32_t x1) {
  const std::size_t values = std::size_t{x1 - x0} * 4;
  std::vector<float> sum(values, 0.0f), row(values), out(values);
  const auto add = [&](std::int64_t y, float sign) {
    loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, row.data());
    for (std::size_t i = 0; i < values; ++i) sum[i] += sign * row[i];
  };
  const std::int64_t top = std::int64_t{draw.top} + w.first;
  for (std::int64_t k = 0; k + 1 < w.count; ++k) add(top + k, 1);
  for (std::uint32_t y = draw.top; y < draw.bottom && !bandGivesWay(); ++y) {
    const std::int64_t start = std::int64_t{y} + w.first;
    add(start + w.count - 1, 1);
    finish(draw, sum.data(), x1 - x0, out.data());
    mergeRow(draw, 0, y, x0, x1, out.data());
    add(start, -1);
  }
}

// Columns go in strips of this many pixels, so that no band restarts the
// running sum of a column.
constexpr std::uint32_t kStripPixels = 64;

void runWindow(const HostDraw& draw, const Window& w, Finish finish) {
  if (w.vertical) {
    const std::uint32_t width = draw.right - draw.left;
    const std::uint32_t strips = (width + kStripPixels - 1) / kStripPixels;
    forEachBand(0, strips, [&](std::uint32_t first, std::uint32_t end) {
      for (std::uint32_t s = first; s < end; ++s)
        windowStrip(draw, w, finish, draw.left + s * kStripPixels, std::min(draw.right, draw.left + (s + 1) * kStripPixels));
    }, 1);
  } else {
    forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
      windowRows(draw, w, finish, first, end);
    });
  }
}

// The light filter: {colour, range, 1 / (2 range + 1), the expanding
// passes' first texel}.
struct Light {
  float color[4];
  std::int32_t range;
  float divive;
  std::int32_t first;
};

Light lightOf(const HostDraw& draw) { return constantOf<Light>(draw.psConstants[0]); }

void finishMean(const HostDraw& draw, const float* sums, std::size_t pixels, float* out) {
  const float d = lightOf(draw).divive;
  for (std::size_t i = 0; i < pixels * 4; ++i) out[i] = sums[i] * d;
}

void finishAlpha(const HostDraw& draw, const float* sums, std::size_t pixels, float* out) {
  const Light k = lightOf(draw);
  for (std::size_t i = 0; i < pixels * 4; i += 4)
    for (int c = 0; c < 4; ++c) out[i + c] = k.color[c] * (sums[i + 3] * k.divive);
}

// Texels outside count as transparent: each adds 1.
void finishInverseAlpha(const HostDraw& draw, const float* sums, std::size_t pixels, float* out) {
  const Light k = lightOf(draw);
  const auto window = static_cast<float>(2 * k.range + 1);
  for (std::size_t i = 0; i < pixels * 4; i += 4)
    for (int c = 0; c < 4; ++c) out[i + c] = k.color[c] * ((window - sums[i + 3]) * k.divive);
}

template <bool Vertical, bool Expand, Finish F>
struct LightPass {
  static bool fits(const HostDraw& draw) { return lightOf(draw).range >= 0; }
  static void run(const HostDraw& draw) {
    const Light k = lightOf(draw);
    runWindow(draw, Window{Vertical, Expand ? k.first : -k.range, 2 * k.range + 1}, F);
  }
  static bool acceptsDraw(const HostDraw& draw) { return isFullTargetQuad(draw) && fitsFilter(draw) && fits(draw); }
  static constexpr HostKernel kKernel{&acceptsDraw, &run, nullptr, nullptr};
};

// The border blur's alpha boxes: {range (x, y), 1 / (2 range + 1)}.
struct BorderBlur {
  std::int32_t range[2];
  float divive[2];
};

template <bool Vertical>
struct BorderBlurPass {
  static void finish(const HostDraw& draw, const float* sums, std::size_t pixels, float* out) {
    const float d = constantOf<BorderBlur>(draw.psConstants[0]).divive[Vertical ? 1 : 0];
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
      out[i] = out[i + 1] = out[i + 2] = 0;
      out[i + 3] = sums[i + 3] * d;
    }
  }
  static std::int32_t range(const HostDraw& draw) {
    return constantOf<BorderBlur>(draw.psConstants[0]).range[Vertical ? 1 : 0];
  }
  static void run(const HostDraw& draw) {
    const std::int32_t r = range(draw);
    runWindow(draw, Window{Vertical, -r, 2 * r + 1}, &finish);
  }
  static bool acceptsDraw(const HostDraw& draw) {
    return isFullTargetQuad(draw) && fitsFilter(draw) && range(draw) >= 0;
  }
  static constexpr HostKernel kKernel{&acceptsDraw, &run, nullptr, nullptr};
};

// Fades the image towards the edges of its rectangle.
float fadeOf(float distance, std::int32_t radius) {
  const float t = radius > 0 ? saturate1(distance / static_cast<float>(radius)) : 1.0f;
  return 1 - t * t * (3 - 2 * t);
}

void shadeBorderBlurFade(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<BorderBlur>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  loadRow(source, x0, y, x1 - x0, Outside::Transparent, out);
  const float h = static_cast<float>(source.height);
  const float sy = fadeOf(hmin(centre(y), h - centre(y)), k.range[1]);
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float sx = fadeOf(hmin(centre(x), static_cast<float>(source.width) - centre(x)), k.range[0]);
    const float f = hmax(0.0f, 1 - std::sqrt(sx * sx + sy * sy));
    for (int c = 0; c < 4; ++c) out[std::size_t{x - x0} * 4 + c] *= f;
  }
}

void shadeBorderBlurCombine(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float m[4];
    loadOr0(draw.resources[1], x, y, m);
    float* c = out + std::size_t{x - x0} * 4;
    const float f = saturate1(2 * m[3] * c[3] - 1);
    for (int i = 0; i < 4; ++i) c[i] *= f;
  }
}

struct ExtractLight {
  float threshold, ratio, limit;
};

void shadeExtractLight(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ExtractLight>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    const float f = hmax(lumaOf(c) - k.threshold, 0.0f) * k.ratio;
    for (int i = 0; i < 3; ++i) c[i] = hmin(c[i] * f, k.limit);
    c[3] = hmin(f, 1.0f);
  }
}

struct Diffusion {
  std::int32_t offset[2];
  float level;
};

void shadeDiffusion(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Diffusion>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* b = out + std::size_t{x - x0} * 4;
    float f[4];
    loadOr0(draw.resources[1], std::int64_t{x} + k.offset[0], std::int64_t{y} + k.offset[1], f);
    for (int i = 0; i < 3; ++i) b[i] = hmax(b[i], f[i] * b[3]) * k.level;
    b[3] *= k.level;
  }
}

// A smear along one direction: forward taps at p + i step, backward ones
// at p - i step stepRatio, weighed by weight(i); the weighted mean.
struct Smear {
  float offset[2];
  float step[2];
  float stepRatio;
  std::int32_t sampleNum;
};

void smearTexel(const HostImage& source, float px, float py, float out[4]) {
  loadOr0(source, static_cast<std::int64_t>(std::floor(px)), static_cast<std::int64_t>(std::floor(py)), out);
}

template <float (*Weight)(std::int32_t i, std::int32_t n)>
void shadeSmear(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Smear>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const std::int32_t n = std::max(k.sampleNum, 1);
  std::vector<float> weights(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) weights[static_cast<std::size_t>(i)] = Weight(i, k.sampleNum);
  const float py = centre(y) + k.offset[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float px = centre(x) + k.offset[0];
    float sum[4], a[4], b[4];
    smearTexel(source, px, py, a);
    float total = weights[0];
    for (int c = 0; c < 4; ++c) sum[c] = total * a[c];
    for (std::int32_t i = 1; i < k.sampleNum; ++i) {
      const float w = weights[static_cast<std::size_t>(i)], fi = static_cast<float>(i);
      smearTexel(source, px + fi * k.step[0], py + fi * k.step[1], a);
      smearTexel(source, px - fi * k.step[0] * k.stepRatio, py - fi * k.step[1] * k.stepRatio, b);
      for (int c = 0; c < 4; ++c) sum[c] += w * (a[c] + b[c]);
      total += 2 * w;
    }
    float* o = out + std::size_t{x - x0} * 4;
    for (int c = 0; c < 4; ++c) o[c] = total > 0 ? sum[c] / total : 0.0f;
  }
}

// The glow's rays ease from 1 at the pixel to 0 at the ray's end.
float glowWeight(std::int32_t i, std::int32_t n) {
  const float t = saturate1(static_cast<float>(n - i) / static_cast<float>(n));
  return t * t * (3 - 2 * t);
}

// The directional blur's fall as 1 - i² / N².
float directionWeight(std::int32_t i, std::int32_t n) {
  return 1 - static_cast<float>(i * i) / static_cast<float>(n * n);
}

}  // namespace

const HostKernel& lightHorizontal() { return LightPass<false, false, &finishMean>::kKernel; }
const HostKernel& lightHorizontalExpand() { return LightPass<false, true, &finishMean>::kKernel; }
const HostKernel& lightVerticalAlpha() { return LightPass<true, false, &finishAlpha>::kKernel; }
const HostKernel& lightVerticalExpandAlpha() { return LightPass<true, true, &finishAlpha>::kKernel; }
const HostKernel& lightVerticalInverseAlpha() { return LightPass<true, false, &finishInverseAlpha>::kKernel; }
const HostKernel& borderBlurHorizontal() { return BorderBlurPass<false>::kKernel; }
const HostKernel& borderBlurVertical() { return BorderBlurPass<true>::kKernel; }
const HostKernel& borderBlurFade() { return FilterKernel<&shadeBorderBlurFade>::kKernel; }
const HostKernel& borderBlurCombine() { return FilterKernel<&shadeBorderBlurCombine>::kKernel; }
const HostKernel& extractLight() { return FilterKernel<&shadeExtractLight>::kKernel; }
const HostKernel& diffusion() { return FilterKernel<&shadeDiffusion>::kKernel; }
const HostKernel& glowRay() { return FilterKernel<&shadeSmear<&glowWeight>>::kKernel; }
const HostKernel& directionBlur() { return FilterKernel<&shadeSmear<&directionWeight>>::kKernel; }

}  // namespace Kernels
