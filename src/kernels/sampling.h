#pragma once
// Texture sampling as the device does it: bilinear or nearest filtering at
// texture coordinates, with the sampler's address modes and transparent or
// opaque borders, and the footprint sampling of the object shaders (one
// sample up to 1.05 texels per pixel, else an even grid of up to 16 x 16).
#include <cmath>
#include <cstdint>

#include "kernels/texels.h"

namespace Kernels {

struct Sampler {
  bool linear = true;
  Platform::Gpu::TextureAddressMode address[2] = {Platform::Gpu::TextureAddressMode::Clamp,
                                                  Platform::Gpu::TextureAddressMode::Clamp};
  float border[4] = {0, 0, 0, 0};

  // An unbound slot samples linearly, clamped.
  static Sampler of(const Platform::Gpu::HostSampler& slot) {
    Sampler s;
    if (const Platform::Gpu::SamplerDesc* desc = slot.desc) {
      s.linear = desc->filter != Platform::Gpu::Filter::MinMagMipPoint;
      s.address[0] = desc->addressU;
      s.address[1] = desc->addressV;
      for (int i = 0; i < 4; ++i) s.border[i] = desc->borderColor[i];
    }
    return s;
  }
};

// A texel index along one axis through the address mode; -1 for the border.
inline std::int64_t addressed(std::int64_t i, std::int64_t size, Platform::Gpu::TextureAddressMode mode) {
  using Platform::Gpu::TextureAddressMode;
  if (i >= 0 && i < size) return i;
  switch (mode) {
    case TextureAddressMode::Clamp:
      return i < 0 ? 0 : size - 1;
    case TextureAddressMode::Wrap: {
      const std::int64_t m = i % size;
      return m < 0 ? m + size : m;
    }
    case TextureAddressMode::Mirror: {
      const std::int64_t period = 2 * size;
      std::int64_t m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    default:
      return -1;
  }
}

inline void fetch(const HostImage& image, const Sampler& s, std::int64_t x, std::int64_t y, float out[4]) {
  const std::int64_t ax = addressed(x, image.width, s.address[0]);
  const std::int64_t ay = addressed(y, image.height, s.address[1]);
  if (ax < 0 || ay < 0) {
    for (int c = 0; c < 4; ++c) out[c] = s.border[c];
    return;
  }
  loadTexel(image, static_cast<std::uint32_t>(ax), static_cast<std::uint32_t>(ay), out);
}

// The device places a linear sample with 8 bits of sub-texel precision: a
// coordinate within half a step of a texel's centre reads that texel alone,
// so a picture moved by whole pixels is copied, and one turned by quarter
// turns or over shows its texels alone, though their coordinates, made
// from single floats, miss the centres by 1e-4 texels.
constexpr double kSubTexel = 1.0 / 256;

// A linear sample's two texels along an axis at t texels (centres at
// i + 0.5): `lower` and the next, which weighs `next`.
struct LinearTap {
  std::int64_t lower;
  float next;
};
inline LinearTap linearTap(double t) {
  const double f = t - 0.5, lower = std::floor(f), w = f - lower;
  if (w < kSubTexel / 2) return {static_cast<std::int64_t>(lower), 0};
  if (w > 1 - kSubTexel / 2) return {static_cast<std::int64_t>(lower) + 1, 0};
  return {static_cast<std::int64_t>(lower), static_cast<float>(w)};
}

// Sample(uv) at mip level 0.
inline void sample(const HostImage& image, const Sampler& s, float u, float v, float out[4]) {
  if (!s.linear) {
    const float tx = u * static_cast<float>(image.width), ty = v * static_cast<float>(image.height);
    fetch(image, s, static_cast<std::int64_t>(std::floor(tx)), static_cast<std::int64_t>(std::floor(ty)), out);
    return;
  }
  const LinearTap x = linearTap(static_cast<double>(u) * image.width),
                  y = linearTap(static_cast<double>(v) * image.height);
  const float wx = x.next, wy = y.next;
  const std::int64_t ix = x.lower, iy = y.lower;
  float a[4], b[4], c[4], d[4];
  fetch(image, s, ix, iy, a);
  fetch(image, s, ix + 1, iy, b);
  fetch(image, s, ix, iy + 1, c);
  fetch(image, s, ix + 1, iy + 1, d);
  for (int k = 0; k < 4; ++k) {
    const float top = a[k] + (b[k] - a[k]) * wx;
    const float bottom = c[k] + (d[k] - c[k]) * wx;
    out[k] = top + (bottom - top) * wy;
  }
}

// The object shaders' footprint sampling at uv, with the texture
// coordinates' differences to the next pixel across (dx) and down (dy).
inline void sampleFootprint(const HostImage& image, const Sampler& s, const float uv[2], const float dx[2],
                            const float dy[2], float out[4]) {
  const float size[2] = {static_cast<float>(image.width), static_cast<float>(image.height)};
  float footprint[2];
  for (int i = 0; i < 2; ++i) footprint[i] = size[i] * (std::fabs(dx[i]) + std::fabs(dy[i]));
  if (footprint[0] < 1.05f && footprint[1] < 1.05f) {
    sample(image, s, uv[0], uv[1], out);
    return;
  }
  int n[2];
  for (int i = 0; i < 2; ++i) n[i] = static_cast<int>(std::clamp(std::trunc(footprint[i] * 0.5f + 1.5f), 1.0f, 16.0f));
  float stepX[2], stepY[2], first[2];
  for (int i = 0; i < 2; ++i) {
    stepX[i] = dx[i] / static_cast<float>(n[0]);
    stepY[i] = dy[i] / static_cast<float>(n[1]);
    first[i] = uv[i] - (dx[i] + dy[i]) * 0.5f + (stepX[i] + stepY[i]) * 0.5f;
  }
  float sum[4] = {0, 0, 0, 0};
  for (int j = 0; j < n[1]; ++j) {
    for (int i = 0; i < n[0]; ++i) {
      float t[4];
      sample(image, s, first[0] + stepX[0] * static_cast<float>(i) + stepY[0] * static_cast<float>(j),
             first[1] + stepX[1] * static_cast<float>(i) + stepY[1] * static_cast<float>(j), t);
      for (int k = 0; k < 4; ++k) sum[k] += t[k];
    }
  }
  const float count = static_cast<float>(n[0] * n[1]);
  for (int k = 0; k < 4; ++k) out[k] = sum[k] / count;
}

}  // namespace Kernels
