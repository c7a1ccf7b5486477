// The waveform picture's passes: a grid of cells over the image, filled by
// the values of a one-row image (the spectrum as bars, standing or
// mirrored, or the waveform as one connected line) in the drawing colour.
#include <cmath>

#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

struct Wave {
  float color[4];
  std::int32_t size[2];
  std::int32_t res[2];
  float pad[2];
  float vol;
};

// The value of a column; 0 past the row.
float waveValue(const HostImage& values, std::int32_t index) {
  if (index < 0 || static_cast<std::uint32_t>(index) >= values.width) return 0;
  float v[4];
  loadOr0(values, index, 0, v);
  return v[0];
}

bool inCellGap(const Wave& k, float u, float v) {
  return std::fabs(u - std::trunc(u) - 0.5f) > k.pad[0] || std::fabs(v - std::trunc(v) - 0.5f) > k.pad[1];
}

void fill(float* out, const Wave& k, float coverage) {
  for (int c = 0; c < 4; ++c) out[c] = k.color[c] * coverage;
}

float columnOf(const Wave& k, std::uint32_t x) {
  return static_cast<float>(k.res[0]) * centre(x) / static_cast<float>(k.size[0]);
}

// Bars on the bottom row (or mirrored about the middle row, which is
// always drawn): column c fills trunc(level × vol × rows) rows.
template <bool mirrored>
void shadeBars(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Wave>(draw.psConstants[0]);
  const auto rows = static_cast<float>(k.res[1]), height = static_cast<float>(k.size[1]);
  const float v =
      mirrored ? rows * std::fabs(height - 2.0f * centre(y)) / height : rows * (height - centre(y)) / height;
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float u = columnOf(k, x);
    float* o = out + std::size_t{x - x0} * 4;
    if (inCellGap(k, u, v)) {
      fill(o, k, 0);
      continue;
    }
    const float filled =
        std::trunc(waveValue(draw.resources[0], static_cast<std::int32_t>(std::trunc(u))) * k.vol * rows);
    fill(o, k, (mirrored ? std::trunc(v) <= filled : std::trunc(v) < filled) ? 1.0f : 0.0f);
  }
}

std::int32_t sampleRow(const HostDraw& draw, const Wave& k, std::int32_t column) {
  return static_cast<std::int32_t>(
      std::trunc(static_cast<float>(k.res[1]) * (waveValue(draw.resources[0], column) * k.vol + 0.5f)));
}

// Coverage of row r by the segment from the far row to the near one,
// strongest at the near row.
float ramp(float r, float far, float near) {
  if (far <= near) return r >= far && r <= near ? (r - far) / (near + 1.0f - far) : 0.0f;
  return r >= near && r <= far ? (r - far - 1.0f) / (near - far - 1.0f) : 0.0f;
}

// Column c runs from the row of value c to that of value c + 1; the
// neighbouring segments add a ramp so that the columns join.
void shadeLine(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Wave>(draw.psConstants[0]);
  const float v = static_cast<float>(k.res[1]) * centre(y) / static_cast<float>(k.size[1]);
  const float r = std::trunc(v);
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float u = columnOf(k, x);
    float* o = out + std::size_t{x - x0} * 4;
    if (inCellGap(k, u, v)) {
      fill(o, k, 0);
      continue;
    }
    const auto c = static_cast<std::int32_t>(std::trunc(u));
    const auto y0 = static_cast<float>(sampleRow(draw, k, c - 1)), y1 = static_cast<float>(sampleRow(draw, k, c));
    const auto y2 = static_cast<float>(sampleRow(draw, k, c + 1)), y3 = static_cast<float>(sampleRow(draw, k, c + 2));
    if ((y1 <= r && r <= y2 + 1.0f) || (y2 <= r && r <= y1 + 1.0f)) {
      fill(o, k, 1);
      continue;
    }
    fill(o, k, saturate1(ramp(r, y0, y1) + ramp(r, y3, y2)));
  }
}

// The grid's divisions need a size.
bool gridFits(const HostDraw& draw) {
  const auto k = constantOf<Wave>(draw.psConstants[0]);
  return k.size[0] != 0 && k.size[1] != 0;
}

}  // namespace

const HostKernel& waveBars() { return FilterKernel<&shadeBars<false>, &gridFits>::kKernel; }
const HostKernel& waveMirrorBars() { return FilterKernel<&shadeBars<true>, &gridFits>::kKernel; }
const HostKernel& waveLine() { return FilterKernel<&shadeLine, &gridFits>::kKernel; }

}  // namespace Kernels
