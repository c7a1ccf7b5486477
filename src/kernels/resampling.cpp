// Grid reads: bilinear samples at scaled positions, means of `step` lines,
// and box sums kept as running sums so that their cost does not grow with
// the range (sums restart at each band, so bands stay independent).
#include "kernels/resampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernels/bands.h"
#include "kernels/full_target.h"
#include "kernels/output_merger.h"
#include "kernels/sampling.h"
#include "kernels/texel_rows.h"

namespace Kernels {
namespace {

using Platform::Gpu::HostKernel;

bool sampleable(const HostImage& image) {
  return image && knownFormat(image.format) && image.width > 0 && image.height > 0;
}

bool acceptsLoads(const HostDraw& draw) {
  return isFullTargetQuad(draw) && !usesSecondSource(draw) && rowReadable(draw.resources[0]);
}

bool acceptsSamples(const HostDraw& draw) {
  return isFullTargetQuad(draw) && !usesSecondSource(draw) && sampleable(draw.resources[0]);
}

// A scratch row of the calling thread.
float* scratch(std::size_t values) {
  thread_local std::vector<float> row;
  if (row.size() < values) row.resize(values);
  return row.data();
}

// ---- resize: footprint sampling at the pixel centre, moved by the
// origin, times the ratio.

void shadeResize(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<std::array<float, 4>>(draw.psConstants[0]);
  const float e[2] = {k[0], k[1]};
  const HostImage& source = draw.resources[0];
  const Sampler s = Sampler::of(draw.samplers[0]);
  const float size[2] = {static_cast<float>(source.width), static_cast<float>(source.height)};
  const bool single = std::fabs(e[0]) < 1.05f && std::fabs(e[1]) < 1.05f;
  int n[2];
  float step[2];
  for (int i = 0; i < 2; ++i) {
    n[i] = static_cast<int>(std::trunc(std::min(std::fabs(e[i]) * 0.5f + 1.5f, 16.0f)));
    step[i] = e[i] / static_cast<float>(n[i]);
  }
  const float count = static_cast<float>(n[0] * n[1]);
  const float cy = (static_cast<float>(y) + 0.5f + k[3]) * e[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* o = out + std::size_t{x - x0} * 4;
    const float cx = (static_cast<float>(x) + 0.5f + k[2]) * e[0];
    if (single) {
      sample(source, s, cx / size[0], cy / size[1], o);
      continue;
    }
    const float first[2] = {cx - e[0] * 0.5f + step[0] * 0.5f, cy - e[1] * 0.5f + step[1] * 0.5f};
    float sum[4] = {0, 0, 0, 0};
    for (int j = 0; j < n[1]; ++j) {
      for (int i = 0; i < n[0]; ++i) {
        float t[4];
        sample(source, s, (first[0] + step[0] * static_cast<float>(i)) / size[0],
               (first[1] + step[1] * static_cast<float>(j)) / size[1], t);
        for (int c = 0; c < 4; ++c) sum[c] += t[c];
      }
    }
    for (int c = 0; c < 4; ++c) o[c] = sum[c] / count;
  }
}

// ---- sample_uv: the quad's texture coordinates, interpolated.

// uv = corner + across * tx + up * ty, with (tx, ty) the pixel centre in
// the viewport from its bottom-left corner, 0 ... 1.
struct UvPlane {
  float corner[2], across[2], up[2];
};

// Two floats of vertex v's element with that semantic; false if absent.
bool vertexPair(const HostDraw& draw, const char* semantic, std::uint32_t v, float out[2]) {
  using namespace Platform::Gpu;
  for (std::uint32_t i = 0; i < draw.elementCount; ++i) {
    const HostVertexElement& e = draw.elements[i];
    if (std::strcmp(e.semanticName, semantic) != 0 || e.semanticIndex != 0) continue;
    if (e.format != FORMAT_R32G32_FLOAT && e.format != FORMAT_R32G32B32_FLOAT && e.format != FORMAT_R32G32B32A32_FLOAT)
      return false;
    const HostBytes& buffer = draw.vertexBuffers[e.slot];
    const std::size_t at = draw.vertexOffsets[e.slot] + e.offset + std::size_t{v} * draw.vertexStrides[e.slot];
    if (!buffer.data || at + 8 > buffer.size) return false;
    std::memcpy(out, buffer.data + at, 8);
    return true;
  }
  return false;
}

// The plane of the quad's coordinates; false unless they are affine over it.
bool uvPlane(const HostDraw& draw, UvPlane& plane) {
  float uv[4][2];  // bottom-left, bottom-right, top-left, top-right
  for (std::uint32_t v = 0; v < 4; ++v) {
    float position[2], t[2];
    if (!vertexPair(draw, "POSITION", v, position) || !vertexPair(draw, "TEXCOORD", v, t)) return false;
    const int corner = (position[0] > 0 ? 1 : 0) + (position[1] > 0 ? 2 : 0);
    uv[corner][0] = t[0], uv[corner][1] = t[1];
  }
  for (int i = 0; i < 2; ++i) {
    if (uv[0][i] + uv[3][i] != uv[1][i] + uv[2][i]) return false;
    plane.corner[i] = uv[0][i];
    plane.across[i] = uv[1][i] - uv[0][i];
    plane.up[i] = uv[2][i] - uv[0][i];
  }
  return true;
}

bool acceptsSampleUv(const HostDraw& draw) {
  UvPlane plane;
  return draw.vertexShader == "quad_pos_uv" && acceptsSamples(draw) && uvPlane(draw, plane);
}

void shadeSampleUv(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  UvPlane p;
  uvPlane(draw, p);
  const Sampler s = Sampler::of(draw.samplers[0]);
  const Platform::Gpu::Viewport& vp = draw.viewport;
  const float ty = 1 - (static_cast<float>(y) + 0.5f - vp.topLeftY) / vp.height;
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float tx = (static_cast<float>(x) + 0.5f - vp.topLeftX) / vp.width;
    sample(draw.resources[0], s, p.corner[0] + p.across[0] * tx + p.up[0] * ty,
           p.corner[1] + p.across[1] * tx + p.up[1] * ty, out + std::size_t{x - x0} * 4);
  }
}

// ---- shrink: the mean of `step` lines from p * step + offset on, clamped.

struct ShrinkConstant {
  std::int32_t step;
  std::int32_t offset;
};

void shadeShrinkHorizontal(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ShrinkConstant>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  std::fill(out, out + std::size_t{x1 - x0} * 4, 0.0f);
  if (k.step <= 0 || !source || y >= source.height || source.width == 0) return;
  float* line = scratch(std::size_t{source.width} * 4);
  loadRow(source, 0, y, source.width, Outside::Transparent, line);
  const std::int64_t last = std::int64_t{source.width} - 1;
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* o = out + std::size_t{x - x0} * 4;
    const std::int64_t first = std::int64_t{x} * k.step + k.offset;
    for (std::int32_t i = 0; i < k.step; ++i) {
      const float* t = line + std::clamp<std::int64_t>(first + i, 0, last) * 4;
      for (int c = 0; c < 4; ++c) o[c] += t[c];
    }
    for (int c = 0; c < 4; ++c) o[c] /= static_cast<float>(k.step);
  }
}

void shadeShrinkVertical(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ShrinkConstant>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const std::size_t values = std::size_t{x1 - x0} * 4;
  std::fill(out, out + values, 0.0f);
  if (k.step <= 0 || !source || source.height == 0) return;
  float* row = scratch(values);
  const std::int64_t first = std::int64_t{y} * k.step + k.offset, last = std::int64_t{source.height} - 1;
  for (std::int32_t i = 0; i < k.step; ++i) {
    loadRow(source, x0, std::clamp<std::int64_t>(first + i, 0, last), x1 - x0, Outside::Transparent, row);
    for (std::size_t v = 0; v < values; ++v) out[v] += row[v];
  }
  for (std::size_t v = 0; v < values; ++v) out[v] /= static_cast<float>(k.step);
}

// ---- box sums: 2 range + 1 pixels around each, zeros outside, times divive.

struct BoxConstant {
  std::int32_t range;
  float divive;
};

void shadeBoxHorizontal(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<BoxConstant>(draw.psConstants[0]);
  const std::uint32_t n = x1 - x0;
  if (k.range < 0) {
    std::fill(out, out + std::size_t{n} * 4, 0.0f);
    return;
  }
  const auto r = static_cast<std::uint32_t>(k.range);
  float* line = scratch((std::size_t{n} + 2 * std::size_t{r}) * 4);
  loadRow(draw.resources[0], std::int64_t{x0} - r, y, n + 2 * r, Outside::Transparent, line);
  float sum[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i <= 2 * std::size_t{r}; ++i)
    for (int c = 0; c < 4; ++c) sum[c] += line[i * 4 + c];
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) out[i * 4 + c] = sum[c] * k.divive;
    if (i + 1 == n) break;
    for (int c = 0; c < 4; ++c) sum[c] += line[(i + 2 * r + 1) * 4 + c] - line[i * 4 + c];
  }
}

void runBoxVertical(const HostDraw& draw) {
  const auto k = constantOf<BoxConstant>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const std::uint32_t width = draw.right - draw.left;
  const auto inside = [&](std::int64_t y) { return y >= 0 && y < std::int64_t{source.height}; };
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> sum(std::size_t{width} * 4, 0.0f), row(sum.size()), out(sum.size());
    const auto add = [&](std::int64_t y, float sign) {
      if (!inside(y)) return;
      loadRow(source, draw.left, y, width, Outside::Transparent, row.data());
      for (std::size_t v = 0; v < sum.size(); ++v) sum[v] += sign * row[v];
    };
    if (k.range >= 0) {
      for (std::int64_t y = std::int64_t{first} - k.range; y <= std::int64_t{first} + k.range; ++y) add(y, 1);
    }
    for (std::uint32_t y = first; y < end; ++y) {
      for (std::size_t v = 0; v < sum.size(); ++v) out[v] = sum[v] * k.divive;
      mergeRow(draw, 0, y, draw.left, draw.right, out.data());
      if (k.range < 0 || y + 1 == end) continue;
      add(std::int64_t{y} + k.range + 1, 1);
      add(std::int64_t{y} - k.range, -1);
    }
  });
}

template <ShadeRow shade>
void runShaded(const HostDraw& draw) {
  runFullTarget(draw, shade);
}

}  // namespace

const HostKernel& resizePass() {
  static const HostKernel kernel{acceptsSamples, runShaded<shadeResize>};
  return kernel;
}
const HostKernel& sampleUvPass() {
  static const HostKernel kernel{acceptsSampleUv, runShaded<shadeSampleUv>};
  return kernel;
}
const HostKernel& shrinkHorizontalPass() {
  static const HostKernel kernel{acceptsLoads, runShaded<shadeShrinkHorizontal>};
  return kernel;
}
const HostKernel& shrinkVerticalPass() {
  static const HostKernel kernel{acceptsLoads, runShaded<shadeShrinkVertical>};
  return kernel;
}
const HostKernel& boxSumHorizontalPass() {
  static const HostKernel kernel{acceptsLoads, runShaded<shadeBoxHorizontal>};
  return kernel;
}
const HostKernel& boxSumVerticalPass() {
  static const HostKernel kernel{acceptsLoads, runBoxVertical};
  return kernel;
}

}  // namespace Kernels
