// The passes of the noise, noise reduction, mosaic, deinterlacing and
// radial blur filters.
#include <cmath>

#include "kernels/filter_kernels.h"
#include "kernels/pixel_filter.h"
#include "kernels/sampling.h"

namespace Kernels {
namespace {

float lerp(float a, float b, float t) { return a + t * (b - a); }

constexpr float kPi = 3.14159265f;

// The noise filter: a value noise over the 256 x 256 lookup table, summed
// over six octaves and shaped by the type.
struct Noise {
  float step[3];
  std::int32_t type;
  float offset[2];
  float cycle[2];
  float accelerate;
  float level;
  float limit;
  float limitRatio;
};

// The table value of a lattice point; z moves diagonally through the table.
float lattice(const HostImage& table, std::int64_t x, std::int64_t y, std::int64_t z) {
  float t[4];
  loadOr0(table, (x + 79 * z) & 255, (y + 79 * z) & 255, t);
  return t[0];
}

float valueNoise(const HostImage& table, const float p[3]) {
  float w[3];
  std::int64_t i[3];
  for (int a = 0; a < 3; ++a) {
    const float cell = std::floor(p[a]);
    w[a] = (1 - std::cos(kPi * (p[a] - cell))) * 0.5f;
    i[a] = static_cast<std::int32_t>(cell);
  }
  const auto at = [&](int dx, int dy, int dz) { return lattice(table, i[0] + dx, i[1] + dy, i[2] + dz); };
  const float x0 = lerp(at(0, 0, 0), at(1, 0, 0), w[0]), x1 = lerp(at(0, 1, 0), at(1, 1, 0), w[0]);
  const float x2 = lerp(at(0, 0, 1), at(1, 0, 1), w[0]), x3 = lerp(at(0, 1, 1), at(1, 1, 1), w[0]);
  return lerp(lerp(x0, x1, w[1]), lerp(x2, x3, w[1]), w[2]);
}

float noisePattern(const HostDraw& draw, const Noise& k, float p[3]) {
  const HostImage& table = draw.resources[0];
  if (k.type == 3) {
    const float z = k.accelerate * 10;
    const float z0 = std::floor(z);
    const Sampler sampler = Sampler::of(draw.samplers[0]);
    float v0[4], v1[4];
    sample(table, sampler, (p[0] + 79 * z0 + 0.5f) / 256, (p[1] + 79 * z0 + 0.5f) / 256, v0);
    sample(table, sampler, (p[0] + 79 * (z0 + 1) + 0.5f) / 256, (p[1] + 79 * (z0 + 1) + 0.5f) / 256, v1);
    return saturate1(lerp(v0[0], v1[0], z - z0) - k.limit);
  }
  if (k.type < 0 || k.type > 5) return 0;
  const bool magnitude = k.type == 1 || k.type == 2 || k.type == 4;
  const float firstX = p[0];
  float acc = 0;
  for (int octave = 0; octave < 6; ++octave) {
    const float n = valueNoise(table, p);
    acc = acc * 0.5f + (magnitude ? std::fabs(n) : n);
    for (int a = 0; a < 3; ++a) p[a] = p[a] * 0.5f + k.step[a];
  }
  float v = 0;
  if (k.type == 0) v = acc + 0.5f;
  else if (k.type == 1) v = 1 - 2 * acc;
  else if (k.type == 2) v = 2 * acc;
  else if (k.type == 4) v = 0.5f + 0.5f * std::sin(4 * kPi * (firstX / 256 + 0.5f - acc));
  else v = 0.5f + 0.5f * std::sin(2 * kPi * std::sin(8 * kPi * acc));
  return saturate1((v - k.limit) * k.limitRatio);
}

void shadeNoise(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Noise>(draw.psConstants[0]);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float p[3] = {static_cast<float>(x) * k.cycle[0] + k.offset[0], static_cast<float>(y) * k.cycle[1] + k.offset[1],
                  k.accelerate};
    const float t = noisePattern(draw, k, p);
    float* o = out + std::size_t{x - x0} * 4;
    o[0] = o[1] = o[2] = 0;
    o[3] = k.level > 1 ? (2 - k.level) * t : 1 - k.level * (1 - t);
  }
}

bool tableBound(const HostDraw& draw) { return static_cast<bool>(draw.resources[0]); }

// Pulls each pixel towards the neighbours that differ from it by less
// than twice the limit.
struct NoiseReduction {
  std::int32_t range;
  float level;
  float limit;
};

float sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

void shadeNoiseReduction(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<NoiseReduction>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  loadRow(source, x0, y, x1 - x0, Outside::Transparent, out);
  if (k.range < 0) return;  // no neighbours: the pixel as it is
  const TexelWindow window(source, y, x0, x1, k.range);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    if (c[3] < 0.001f) continue;
    float sum[3] = {0, 0, 0};
    for (std::int32_t dy = -k.range; dy <= k.range; ++dy) {
      for (std::int32_t dx = -k.range; dx <= k.range; ++dx) {
        const float* n = window.at(x, dx, dy);
        for (int i = 0; i < 3; ++i) {
          const float d = n[i] - c[i];
          const float f = hmax(std::fabs(d) - 2 * hmax(std::fabs(d) - k.limit, 0.0f), 0.0f);
          sum[i] += sign(d) * hmin(f, hmin(c[3], n[3]));
        }
      }
    }
    for (int i = 0; i < 3; ++i) c[i] = c[i] + sum[i] * k.level;
  }
}

// The square read around each pixel is a bounded one.
bool noiseReductionFits(const HostDraw& draw) { return constantOf<NoiseReduction>(draw.psConstants[0]).range <= 64; }

// The mosaic's expansion: each pixel takes the texel of its block.
struct Mosaic {
  float offset[2];
  float length;
};

void shadeMosaicBlock(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Mosaic>(draw.psConstants[0]);
  const auto sy = static_cast<std::int64_t>(std::floor((centre(y) + k.offset[1]) / k.length));
  for (std::uint32_t x = x0; x < x1; ++x) {
    const auto sx = static_cast<std::int64_t>(std::floor((centre(x) + k.offset[0]) / k.length));
    loadOr0(draw.resources[0], sx, sy, out + std::size_t{x - x0} * 4);
  }
}

bool mosaicFits(const HostDraw& draw) { return constantOf<Mosaic>(draw.psConstants[0]).length > 0; }

// One field rebuilt from the other: type 0 replaces the odd rows by the
// mean of their neighbours, 1 the even rows, 2 blends every row with both
// neighbours (1 : 2 : 1).
void shadeDeinterlace(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const std::int32_t type = constantOf<std::int32_t>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const std::int64_t up = std::max<std::int64_t>(std::int64_t{y} - 1, 0);
  const std::int64_t down = std::min<std::int64_t>(std::int64_t{y} + 1, std::int64_t{source.height} - 1);
  const bool rebuilt = (type == 0 && (y & 1) == 1) || (type == 1 && (y & 1) == 0);
  if (type != 2 && !rebuilt) {
    loadRow(source, x0, y, x1 - x0, Outside::Transparent, out);
    return;
  }
  for (std::uint32_t x = x0; x < x1; ++x) {
    float c[4], u[4], d[4];
    loadOr0(source, x, y, c);
    loadOr0(source, x, up, u);
    loadOr0(source, x, down, d);
    float* o = out + std::size_t{x - x0} * 4;
    for (int i = 0; i < 4; ++i) o[i] = type == 2 ? (2 * c[i] + u[i] + d[i]) * 0.25f : (u[i] + d[i]) * 0.5f;
  }
}

// The radial blur: sampleNum texels from the pixel towards the centre.
struct Radial {
  std::int32_t sampleNum;
  float sampleStep;
  float center[2];
  float offset[2];
};

void shadeRadialBlur(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Radial>(draw.psConstants[0]);
  const float py = centre(y) + k.offset[1];
  const float dy = k.center[1] - py;
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float px = centre(x) + k.offset[0];
    const float dx = k.center[0] - px;
    float sum[4] = {0, 0, 0, 0};
    for (std::int32_t i = 0; i < k.sampleNum; ++i) {
      const float s = static_cast<float>(i) * k.sampleStep;
      float t[4];
      loadOr0(draw.resources[0], static_cast<std::int64_t>(std::floor(px + s * dx)),
              static_cast<std::int64_t>(std::floor(py + s * dy)), t);
      for (int c = 0; c < 4; ++c) sum[c] += t[c];
    }
    float* o = out + std::size_t{x - x0} * 4;
    for (int c = 0; c < 4; ++c) o[c] = sum[c] / static_cast<float>(k.sampleNum);
  }
}

}  // namespace

const HostKernel& noise() { return FilterKernel<&shadeNoise, &tableBound>::kKernel; }
const HostKernel& noiseReduction() { return FilterKernel<&shadeNoiseReduction, &noiseReductionFits>::kKernel; }
const HostKernel& mosaicBlock() { return FilterKernel<&shadeMosaicBlock, &mosaicFits>::kKernel; }
const HostKernel& deinterlace() { return FilterKernel<&shadeDeinterlace>::kKernel; }
const HostKernel& radialBlur() { return FilterKernel<&shadeRadialBlur>::kKernel; }

}  // namespace Kernels
