#include "kernels/footprint_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernels/rows.h"

namespace Kernels {
namespace {

// Texture coordinates that move less than this many texels across the whole
// image when the pixel moves along the other axis follow the axes.
constexpr float kFlat = 1e-5f;

// How one axis samples: the grid's count along it and the step between
// samples, as sampleFootprint places them.
struct AxisGrid {
  bool single = true;
  int count = 1;
  float own = 0, cross = 0;  // differences to the next pixel along and across the axis
  float crossCount = 1;
};

// The taps of pixels [first, end) of one axis, c(p) the coordinate at the
// pixel's centre.
template <typename Coordinate>
AxisTaps axisTaps(std::int64_t first, std::int64_t end, const AxisGrid& grid, std::int64_t size,
                  Platform::Gpu::TextureAddressMode mode, bool linear, Coordinate c) {
  AxisTaps taps;
  taps.first = first;
  const float share = 1.0f / static_cast<float>(grid.count);
  const auto add = [&](std::int64_t i, float w) {
    taps.index.push_back(addressed(i, size, mode));
    taps.weight.push_back(w);
  };
  const double step = static_cast<double>(grid.own) / grid.count,
               crossStep = static_cast<double>(grid.cross) / grid.crossCount;
  for (std::int64_t p = first; p < end; ++p) {
    taps.start.push_back(static_cast<std::uint32_t>(taps.index.size()));
    const double centre = c(p);
    const double start =
        grid.single ? centre : centre - (static_cast<double>(grid.own) + grid.cross) * 0.5 + (step + crossStep) * 0.5;
    for (int k = 0; k < grid.count; ++k) {
      const double t = (start + step * k) * static_cast<double>(size);
      if (!linear) {
        add(static_cast<std::int64_t>(std::floor(static_cast<float>(t))), share);
        continue;
      }
      // On a texel's centre (a picture moved by whole pixels) the next
      // texel weighs nothing: neither read nor summed.
      const LinearTap tap = linearTap(t);
      add(tap.lower, (1.0f - tap.next) * share);
      if (tap.next != 0.0f) add(tap.lower + 1, tap.next * share);
    }
  }
  taps.start.push_back(static_cast<std::uint32_t>(taps.index.size()));
  return taps;
}

}  // namespace

FootprintRows::FootprintRows(const Platform::Gpu::HostImage& image, const Sampler& sampler, const Triangle& t,
                             bool perspective)
    : image_(image), sampler_(sampler) {
  if (perspective || image.format != Platform::Gpu::FORMAT_R16G16B16A16_FLOAT || image.width == 0 ||
      image.height == 0 || t.right <= t.left || t.bottom <= t.top) {
    return;
  }
  const float size[2] = {static_cast<float>(image.width), static_cast<float>(image.height)};
  if (std::fabs(t.stepX[1]) * size[1] > kFlat || std::fabs(t.stepY[0]) * size[0] > kFlat) return;
  float footprint[2];
  for (int i = 0; i < 2; ++i) footprint[i] = size[i] * (std::fabs(t.stepX[i]) + std::fabs(t.stepY[i]));
  const bool single = footprint[0] < 1.05f && footprint[1] < 1.05f;
  int n[2] = {1, 1};
  for (int i = 0; i < 2 && !single; ++i)
    n[i] = static_cast<int>(std::clamp(std::trunc(footprint[i] * 0.5f + 1.5f), 1.0f, 16.0f));
  const AxisGrid across{single, n[0], t.stepX[0], t.stepY[0], static_cast<float>(n[1])};
  const AxisGrid down{single, n[1], t.stepY[1], t.stepX[1], static_cast<float>(n[0])};
  // The coordinates at pixel centres, along a row and a column of the
  // triangle's box (they do not change across).
  const double midX = static_cast<double>(t.left) + 0.5, midY = static_cast<double>(t.top) + 0.5;
  const auto u = [&](std::int64_t x) {
    double uv[2];
    textureAt(t, static_cast<double>(x) + 0.5, midY, uv);
    return uv[0];
  };
  const auto v = [&](std::int64_t y) {
    double uv[2];
    textureAt(t, midX, static_cast<double>(y) + 0.5, uv);
    return uv[1];
  };
  columns_ = axisTaps(t.left, t.right, across, image.width, sampler.address[0], sampler.linear, u);
  rows_ = axisTaps(t.top, t.bottom, down, image.height, sampler.address[1], sampler.linear, v);
  ready_ = true;
}

void FootprintRows::row(std::int64_t y, std::int64_t x0, std::int64_t x1, float* out) const {
  const auto ry = static_cast<std::size_t>(y - rows_.first);
  const auto p0 = static_cast<std::size_t>(x0 - columns_.first), p1 = static_cast<std::size_t>(x1 - columns_.first);
  // The texel columns the span reads: along a clamped or bordered axis they
  // follow the pixels, so its ends bound them.
  std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = -1;
  const auto bound = [&](std::size_t p) {
    for (std::uint32_t k = columns_.start[p]; k < columns_.start[p + 1]; ++k) {
      const std::int64_t c = columns_.index[k];
      if (c >= 0) low = std::min(low, c), high = std::max(high, c);
    }
  };
  using Platform::Gpu::TextureAddressMode;
  const TextureAddressMode mode = sampler_.address[0];
  if (mode == TextureAddressMode::Clamp || mode == TextureAddressMode::Border) {
    bound(p0), bound(p1 - 1);
  } else {
    for (std::size_t p = p0; p < p1; ++p) bound(p);
  }
  // The texel rows combined over those columns, and one more pixel for the
  // border: the slot of column -1.
  thread_local std::vector<float> combined;
  const std::size_t columns = high >= low ? static_cast<std::size_t>(high - low + 1) : 0;
  const std::size_t values = columns * 4;
  combined.assign(values + 4, 0.0f);
  float borderShare = 0, rowShare = 0;
  for (std::uint32_t k = rows_.start[ry]; k < rows_.start[ry + 1]; ++k) {
    const std::int64_t r = rows_.index[k];
    const float w = rows_.weight[k];
    rowShare += w;
    if (r < 0) {
      borderShare += w;
    } else if (values > 0) {
      const auto* texels = reinterpret_cast<const std::uint16_t*>(image_.row(static_cast<std::uint32_t>(r)));
      Rows::addScaledHalf(combined.data(), texels + low * 4, w, values);
    }
  }
  if (borderShare != 0) {
    for (std::size_t i = 0; i < values; ++i) combined[i] += borderShare * sampler_.border[i % 4];
  }
  for (int i = 0; i < 4; ++i) combined[values + static_cast<std::size_t>(i)] = rowShare * sampler_.border[i];
  const float* texels = combined.data();
  for (std::size_t p = p0; p < p1; ++p) {
    float s[4] = {0, 0, 0, 0};
    for (std::uint32_t k = columns_.start[p]; k < columns_.start[p + 1]; ++k) {
      const std::int64_t c = columns_.index[k];
      const float w = columns_.weight[k];
      const float* texel = texels + (c >= 0 ? static_cast<std::size_t>(c - low) * 4 : values);
      for (int i = 0; i < 4; ++i) s[i] += w * texel[i];
    }
    std::copy(s, s + 4, out + (p - p0) * 4);
  }
}

}  // namespace Kernels
