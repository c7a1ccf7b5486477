// The raster's passes: every row (or column) of the source shifted by a
// wave, each pixel the mean of the source over the shifts of the lines
// either side of it. The shifts depend on the line alone, so they are
// worked out once per row, or once per band for the columns.
#include <cmath>
#include <vector>

#include "kernels/bands.h"
#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

struct Raster {
  std::int32_t type;
  float length;
  float cycle;
  float PI2divideRange;
  float divideRange;
};

float plainShift(const Raster& k, float line) { return std::sin((line + k.cycle) * k.PI2divideRange); }

// Three layers of phase speeds 1, 1/2 and 1/4 with harmonics 1, 2 and 4,
// each scaled by a value of the noise table picked by the wave's index.
float randomShift(const Raster& k, const HostImage& table, float line) {
  static constexpr float kWeights[3][3] = {{16, 8, 4}, {8, 4, 2}, {4, 2, 1}};
  static constexpr float kSpeeds[3] = {1, 0.5f, 0.25f};
  float sum = 0;
  for (std::int32_t l = 0; l < 3; ++l) {
    const float x = line + k.cycle * kSpeeds[l];
    for (std::int32_t j = 0; j < 3; ++j) {
      const auto h = static_cast<float>(1 << j);
      std::int32_t i = (static_cast<std::int32_t>(std::trunc(h * x * k.divideRange)) + 6 * l + j + 1) % 256;
      if (i < 0) i += 256;
      float value[4];
      if (l == 0)
        loadOr0(table, i, j + 1, value);
      else if (l == 1)
        loadOr0(table, j + 7, i, value);
      else
        loadOr0(table, i, i, value);
      sum += std::sin(h * x * k.PI2divideRange) * value[0] * kWeights[l][j];
    }
  }
  return sum / 49;
}

// The source taps of a line, relative to the pixel: first ... last.
struct Taps {
  std::int32_t first;
  std::int32_t last;
};

template <bool randomAmplitude>
Taps tapsOf(const HostDraw& draw, const Raster& k, std::int32_t line) {
  const auto shift = [&](std::int32_t at) {
    const auto l = static_cast<float>(at);
    return randomAmplitude ? randomShift(k, draw.resources[1], l) : plainShift(k, l);
  };
  const float f0 = shift(line - 1), f1 = shift(line + 1);
  const auto a = static_cast<std::int32_t>(k.length);
  return {-a + static_cast<std::int32_t>(std::trunc(hmin(f0, f1) * k.length + 0.5f)),
          -a + static_cast<std::int32_t>(std::trunc(hmax(f0, f1) * k.length + 0.5f))};
}

void add(float sum[4], const float* v) {
  for (int c = 0; c < 4; ++c) sum[c] += v[c];
}

void mean(float* out, const float sum[4], const Taps& taps) {
  const auto count = static_cast<float>(taps.last - taps.first + 1);
  for (int c = 0; c < 4; ++c) out[c] = sum[c] / count;
}

// Rows: one pair of shifts per row, the row's taps read once.
template <bool randomAmplitude>
void runHorizontal(const HostDraw& draw) {
  const auto k = constantOf<Raster>(draw.psConstants[0]);
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4), row;
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      const Taps taps = tapsOf<randomAmplitude>(draw, k, static_cast<std::int32_t>(y));
      const std::int64_t base = std::int64_t{draw.left} + taps.first;
      const std::size_t span = width + static_cast<std::size_t>(taps.last - taps.first);
      row.resize(span * 4);
      loadRow(draw.resources[0], base, y, static_cast<std::uint32_t>(span), Outside::Transparent, row.data());
      for (std::uint32_t i = 0; i < width; ++i) {
        float sum[4] = {0, 0, 0, 0};
        for (std::int32_t t = 0; t <= taps.last - taps.first; ++t) add(sum, &row[(std::size_t{i} + t) * 4]);
        mean(&colour[std::size_t{i} * 4], sum, taps);
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data());
    }
  });
}

// Columns: the shifts of each column once per band.
template <bool randomAmplitude>
void runVertical(const HostDraw& draw) {
  const auto k = constantOf<Raster>(draw.psConstants[0]);
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<Taps> taps(width);
    for (std::uint32_t i = 0; i < width; ++i)
      taps[i] = tapsOf<randomAmplitude>(draw, k, static_cast<std::int32_t>(draw.left + i));
    std::vector<float> colour(std::size_t{width} * 4);
    for (std::uint32_t y = first; y < end && !bandGivesWay(); ++y) {
      for (std::uint32_t i = 0; i < width; ++i) {
        float sum[4] = {0, 0, 0, 0};
        for (std::int32_t t = taps[i].first; t <= taps[i].last; ++t) {
          float v[4];
          loadOr0(draw.resources[0], draw.left + i, std::int64_t{y} + t, v);
          add(sum, v);
        }
        mean(&colour[std::size_t{i} * 4], sum, taps[i]);
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data());
    }
  });
}

bool rasterFits(const HostDraw& draw) { return isFullTargetQuad(draw) && fitsFilter(draw); }

constexpr HostKernel kHorizontal{&rasterFits, &runHorizontal<false>, nullptr, nullptr};
constexpr HostKernel kHorizontalRandom{&rasterFits, &runHorizontal<true>, nullptr, nullptr};
constexpr HostKernel kVertical{&rasterFits, &runVertical<false>, nullptr, nullptr};
constexpr HostKernel kVerticalRandom{&rasterFits, &runVertical<true>, nullptr, nullptr};

}  // namespace

const HostKernel& rasterHorizontal() { return kHorizontal; }
const HostKernel& rasterHorizontalRandom() { return kHorizontalRandom; }
const HostKernel& rasterVertical() { return kVertical; }
const HostKernel& rasterVerticalRandom() { return kVerticalRandom; }

}  // namespace Kernels
