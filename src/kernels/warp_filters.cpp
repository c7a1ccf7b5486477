// The passes that move pixels: the displacement map's move, scale and
// turn, the polar transform and the ripples. Each reads the source at a
// place computed per pixel, bilinearly through the bound sampler, and
// over a grid of samples where one pixel covers more than about one
// source pixel (the shaders' footprint sampling).
#include <algorithm>
#include <cmath>

#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"
#include "kernels/sampling.h"

namespace Kernels {
namespace {

// SampleLevel at pixel coordinates c of the source.
void samplePixels(const HostImage& source, const Sampler& s, float cx, float cy, float out[4]) {
  sample(source, s, cx / static_cast<float>(source.width), cy / static_cast<float>(source.height), out);
}

// The samples per axis of a footprint of e pixels.
std::int32_t footprintSteps(float e) {
  return static_cast<std::int32_t>(std::trunc(hmin(std::fabs(e) * 0.5f + 1.5f, 16.0f)));
}

// The mean of an even grid of nx x ny samples over a footprint of e
// pixels about c, summed row by row as the shader sums them.
void footprintGrid(const HostImage& source, const Sampler& s, const float c[2], const float e[2], std::int32_t nx,
                   std::int32_t ny, float out[4]) {
  const float step[2] = {e[0] / static_cast<float>(nx), e[1] / static_cast<float>(ny)};
  const float first[2] = {c[0] - e[0] * 0.5f + step[0] * 0.5f, c[1] - e[1] * 0.5f + step[1] * 0.5f};
  float sum[4] = {0, 0, 0, 0};
  for (std::int32_t y = 0; y < ny; ++y) {
    for (std::int32_t x = 0; x < nx; ++x) {
      float t[4];
      samplePixels(source, s, first[0] + step[0] * static_cast<float>(x), first[1] + step[1] * static_cast<float>(y),
                   t);
      for (int i = 0; i < 4; ++i) sum[i] += t[i];
    }
  }
  const auto count = static_cast<float>(nx * ny);
  for (int i = 0; i < 4; ++i) out[i] = sum[i] / count;
}

void footprintSample(const HostImage& source, const Sampler& s, const float c[2], const float e[2], float out[4]) {
  if (std::fabs(e[0]) < 1.05f && std::fabs(e[1]) < 1.05f) {
    samplePixels(source, s, c[0], c[1], out);
    return;
  }
  footprintGrid(source, s, c, e, footprintSteps(e[0]), footprintSteps(e[1]), out);
}

bool sourceBound(const HostDraw& draw) { return draw.resources[0].width > 0 && draw.resources[0].height > 0; }

// ---- The displacement map.

struct Displacement {
  float offset[2];
  float len[2];
  float inverseMaskSize[2];
  float angleS;
  float angleC;
  std::int32_t type;
};

// The map's displacement at the four corners of the pixel at p (relative
// to the map's centre): top left, top right, bottom left, bottom right.
void mapCorners(const HostDraw& draw, const Displacement& k, const Sampler& s, const float p[2], float d[4][2]) {
  const float q[2] = {p[0] + 0.5f, p[1] + 0.5f};
  const float uv[2] = {(k.angleC * q[0] + k.angleS * q[1] - 0.5f) * k.inverseMaskSize[0] + 0.5f,
                       (-k.angleS * q[0] + k.angleC * q[1] - 0.5f) * k.inverseMaskSize[1] + 0.5f};
  for (int i = 0; i < 4; ++i) {
    float m[4];
    sample(draw.resources[1], s, uv[0] + static_cast<float>(i & 1) * k.inverseMaskSize[0],
           uv[1] + static_cast<float>(i >> 1) * k.inverseMaskSize[1], m);
    d[i][0] = m[0] - m[3] * 0.5f;
    d[i][1] = m[1] - m[3] * 0.5f;
  }
}

// Each pixel of the row: the map at its corners gives the place and the
// footprint it reads (footprint(k, pixel, p, d, c, e)).
template <typename Footprint>
void shadeDisplaced(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out,
                    Footprint footprint) {
  const auto k = constantOf<Displacement>(draw.psConstants[0]);
  const Sampler s = Sampler::of(draw.samplers[0]);
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float pixel[2] = {static_cast<float>(x), static_cast<float>(y)};
    const float p[2] = {pixel[0] + k.offset[0], pixel[1] + k.offset[1]};
    float d[4][2];
    mapCorners(draw, k, s, p, d);
    float c[2], e[2];
    footprint(k, pixel, p, d, c, e);
    footprintSample(draw.resources[0], s, c, e, out + std::size_t{x - x0} * 4);
  }
}

// Move and scale: the span of the corners' displacements (scaled by the
// place for the scale).
void shadeDisplacementMove(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  shadeDisplaced(
      draw, y, x0, x1, out,
      [](const Displacement& k, const float pixel[2], const float p[2], const float d[4][2], float c[2], float e[2]) {
        for (int a = 0; a < 2; ++a) {
          float lo = hmin(hmin(d[0][a], d[1][a]), hmin(d[2][a], d[3][a])) * k.len[a];
          float hi = hmax(hmax(d[0][a], d[1][a]), hmax(d[2][a], d[3][a])) * k.len[a];
          if (k.type == 1) lo *= p[a], hi *= p[a];
          c[a] = pixel[a] + 0.5f + (lo + hi) * 0.5f;
          e[a] = hi - lo;
        }
      });
}

// Turn: each corner turns about the map's centre by the angle of the map's
// red there; the box around the turned corners.
void shadeDisplacementRotate(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  shadeDisplaced(
      draw, y, x0, x1, out,
      [](const Displacement& k, const float pixel[2], const float p[2], const float d[4][2], float c[2], float e[2]) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int i = 0; i < 4; ++i) {
          const float a = k.len[0] * d[i][0];
          const float sn = std::sin(a), cs = std::cos(a);
          const float q[2] = {p[0] + static_cast<float>(i & 1), p[1] + static_cast<float>(i >> 1)};
          const float r[2] = {cs * q[0] - sn * q[1], sn * q[0] + cs * q[1]};
          for (int j = 0; j < 2; ++j) lo[j] = hmin(lo[j], r[j]), hi[j] = hmax(hi[j], r[j]);
        }
        for (int j = 0; j < 2; ++j) {
          c[j] = pixel[j] + 0.5f + (lo[j] + hi[j]) * 0.5f - p[j] - 0.5f;
          e[j] = hi[j] - lo[j];
        }
      });
}

bool displacementFits(const HostDraw& draw) {
  return sourceBound(draw) && draw.resources[1].width > 0 && draw.resources[1].height > 0;
}

// ---- Ripples.

struct Ripple {
  float center[2];
  float multiply[2];
  float offset;
  std::int32_t rippleNum;
  std::int32_t interval;
  std::int32_t amplifier;
};

constexpr float kPi = 3.14159265f;

void shadeRipple(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Ripple>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const Sampler sampler = Sampler::of(draw.samplers[0]);
  const float py = centre(y), ry = py - k.center[1];
  loadRow(source, x0, y, x1 - x0, Outside::Transparent, out);
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float px = centre(x), rx = px - k.center[0];
    const float d = std::sqrt(rx * rx + ry * ry);
    if (d == 0) continue;
    const float q = (k.offset - d) * k.multiply[0];
    auto wave = static_cast<std::int32_t>(std::trunc(q));
    if (q < 0) wave -= 1;
    if ((k.rippleNum > 0 && (wave < 0 || wave >= k.rippleNum)) || wave % k.interval != 0) continue;
    float s = (std::cos(2 * kPi * (q - static_cast<float>(wave))) - 1) * k.multiply[1] / d;
    if (k.amplifier > 0 && wave < k.amplifier) s = s * static_cast<float>(wave) / static_cast<float>(k.amplifier);
    if (k.amplifier < 0) {
      s = wave < -k.amplifier ? -s * (1 - static_cast<float>(wave) / static_cast<float>(-k.amplifier)) : 0;
    }
    samplePixels(source, sampler, px + rx * s, py + ry * s, out + std::size_t{x - x0} * 4);
  }
}

// Every so many waves: a count of none is not one the filter draws.
bool rippleFits(const HostDraw& draw) {
  return sourceBound(draw) && constantOf<Ripple>(draw.psConstants[0]).interval > 0;
}

// ---- The polar transform.

struct Polar {
  float rsize;
  float offset;
  float pix;
  float pia;
  float pio;
  float kx;
  float ky;
};

void shadePolar(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Polar>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const Sampler sampler = Sampler::of(draw.samplers[0]);
  const auto width = static_cast<float>(source.width);
  const float ry = centre(y) - k.rsize;
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float rx = centre(x) - k.rsize;
    const float d = std::sqrt(rx * rx + ry * ry);
    float sx = (k.pix + k.pia * (k.rsize - d) - std::atan2(ry, rx)) * k.kx;
    sx -= std::floor(sx / width) * width;
    const float c[2] = {sx, d * k.ky - k.offset};
    const float arc = k.kx / hmax(d, 1.0f) * 1.41421356f + k.pio;
    float* o = out + std::size_t{x - x0} * 4;
    if (arc <= 1.05f) {
      samplePixels(source, sampler, c[0], c[1], o);
      continue;
    }
    const float e[2] = {arc, 1};
    footprintGrid(source, sampler, c, e, footprintSteps(arc), 2, o);
  }
}

}  // namespace

const HostKernel& displacementMove() { return FilterKernel<&shadeDisplacementMove, &displacementFits>::kKernel; }
const HostKernel& displacementRotate() { return FilterKernel<&shadeDisplacementRotate, &displacementFits>::kKernel; }
const HostKernel& ripple() { return FilterKernel<&shadeRipple, &rippleFits>::kKernel; }
const HostKernel& polar() { return FilterKernel<&shadePolar, &sourceBound>::kKernel; }

}  // namespace Kernels
