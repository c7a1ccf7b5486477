// The keys' passes: the colour key's mask and its erosion, the chroma
// key's map and its combination with the image, the colour-range change
// from that map, and the luminance key.
#include <cmath>
#include <optional>

#include "kernels/colour_filters.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

// The key alphas of the (2a + 1)² square around pixel x of the window's
// row, outside ones 0, shrink a key edge by a pixels.
float erodeKey(const TexelWindow& map, std::uint32_t x, float k, std::int32_t a, float divie) {
  float sum = 0;
  for (std::int32_t dy = -a; dy <= a; ++dy)
    for (std::int32_t dx = -a; dx <= a; ++dx) sum += map.at(x, dx, dy)[3];
  return hmax(0.0f, (sum * k * divie - 1) * static_cast<float>(a) + 1);
}

// The window of the map an eroding pass reads; none for a plain one.
std::optional<TexelWindow> erosionWindow(bool erode, const HostImage& map, std::uint32_t y, std::uint32_t x0,
                                         std::uint32_t x1, std::int32_t a) {
  if (!erode) return std::nullopt;
  return std::make_optional<TexelWindow>(map, y, x0, x1, a);
}

// Erosion reads a square of the map around each pixel: a bounded one.
constexpr std::int32_t kErosionLimit = 128;

struct ColorKey {
  float key[3];
  std::int32_t range;
  float len[3];
  float divie;
};

void shadeColorKeyMask(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColorKey>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    float m = 0;
    if (c[3] >= 0.001f) {
      const float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
      float t[3];
      toYCbCr(rgb, t);
      float outside = 0;
      for (int i = 0; i < 3; ++i) outside += std::fabs(t[i] - k.key[i]) >= k.len[i] ? 1.0f : 0.0f;
      m = hmin(1.0f, outside);
    }
    c[0] = c[1] = c[2] = 0, c[3] = m;
  }
}

void shadeColorKeyErode(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColorKey>(draw.psConstants[0]);
  const HostImage& map = draw.resources[0];
  loadRow(map, x0, y, x1 - x0, Outside::Transparent, out);
  const auto window = erosionWindow(true, map, y, x0, x1, k.range);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    const float m = c[3];
    c[0] = c[1] = c[2] = 0;
    c[3] = m < 0.001f ? 0.0f : erodeKey(*window, x, m, k.range, k.divie);
  }
}

struct ChromaKey {
  float keyH, keyS, lenH, lenS, keyU, keyV;
  std::int32_t range;
  float divie, correct, transparent;
};

constexpr float kPi = 3.14159265f;

void shadeChromaKeyMap(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ChromaKey>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    if (c[3] < 0.001f) {
      c[0] = c[1] = c[2] = c[3] = 0;
      continue;
    }
    const float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    float t[3];
    toYCbCr(rgb, t);
    const float saturation = std::sqrt(t[1] * t[1] + t[2] * t[2]);
    // A grey pixel has the hue 0.
    const float h = (saturation > 0 ? std::atan2(t[2], t[1]) / kPi : 0.0f) - k.keyH;
    const float dh = std::fabs(h) < 1 ? std::fabs(h) : 2 - std::fabs(h);
    const float dH = hmax(0.0f, dh - k.lenH);
    const float dS = hmax(0.0f, std::fabs(saturation - k.keyS) - k.lenS);
    c[0] = hmax(std::fabs(k.keyS - saturation) / k.keyS, 8 * dH);
    c[1] = t[1], c[2] = t[2];
    c[3] = hmin(1.0f, 8 * (dH + dS));
  }
}

// The source times the key factor, the key colour's spill taken out of the
// chroma when the correction is on.
void combineKey(const ChromaKey& k, float c[4], const float m[4], float key) {
  const float factor = key * hmin(1.0f, hmax(m[0], k.transparent));
  const float s = m[0] * k.correct;
  if (!(s < 0.001f || s >= 1)) {
    const float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    const float yuv[3] = {lumaOf(rgb), clampTo((m[1] - k.keyU) / s + k.keyU, -0.5f, 0.5f),
                          clampTo((m[2] - k.keyV) / s + k.keyV, -0.5f, 0.5f)};
    fromYCbCr(yuv, c);
    for (int i = 0; i < 3; ++i) c[i] *= c[3];
  }
  for (int i = 0; i < 4; ++i) c[i] *= factor;
}

template <bool Erode>
void shadeChromaKeyCombine(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ChromaKey>(draw.psConstants[0]);
  const HostImage& map = draw.resources[1];
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  const auto window = erosionWindow(Erode, map, y, x0, x1, k.range);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    float m[4];
    loadOr0(map, x, y, m);
    if (m[3] < 0.001f) {
      c[0] = c[1] = c[2] = c[3] = 0;
      continue;
    }
    combineKey(k, c, m, Erode ? erodeKey(*window, x, m[3], k.range, k.divie) : m[3]);
  }
}

struct ColorChange {
  float afterY, afterU, afterV, beforeY, beforeU, beforeV;
  std::int32_t range;
  float divie, correct;
};

void convertColor(const ColorChange& k, float c[4], const float m[4], float key) {
  const float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
  const float y = lumaOf(rgb);
  float uv[2] = {m[1], m[2]};
  const float s = m[0] * k.correct;
  if (s > 0 && s < 1) {
    uv[0] = clampTo((uv[0] - k.beforeU) / s + k.beforeU, -0.5f, 0.5f);
    uv[1] = clampTo((uv[1] - k.beforeV) / s + k.beforeV, -0.5f, 0.5f);
  }
  const float target = y * k.afterY / hmax(y, k.beforeY);
  const float yuv[3] = {target + key * (y - target), k.afterU + key * (uv[0] - k.afterU),
                        k.afterV + key * (uv[1] - k.afterV)};
  fromYCbCr(yuv, c);
  for (int i = 0; i < 3; ++i) c[i] *= c[3];
}

template <bool Erode>
void shadeColorChange(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColorChange>(draw.psConstants[0]);
  const HostImage& map = draw.resources[1];
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  const auto window = erosionWindow(Erode, map, y, x0, x1, k.range);
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    if (c[3] < 0.001f) {
      c[0] = c[1] = c[2] = c[3] = 0;
      continue;
    }
    float m[4];
    loadOr0(map, x, y, m);
    convertColor(k, c, m, Erode ? erodeKey(*window, x, m[3], k.range, k.divie) : m[3]);
  }
}

struct LuminanceKey {
  std::int32_t type;
  float offset, range;
};

float luminanceKeyFactor(const LuminanceKey& k, float t) {
  switch (k.type) {
    case 0:
      return t + 1;
    case 1:
      return 1 - t;
    case 2:
      return 1 - std::fabs(t);
    case 3:
      return 1 - std::fabs(t) >= 0 ? 1.0f : 0.0f;
    case 4:
      return std::fabs(t);
    case 5:
      return std::fabs(t) >= 1 ? 1.0f : 0.0f;
    default:
      return 0;
  }
}

void shadeLuminanceKey(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<LuminanceKey>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    if (c[3] < 0.001f) continue;
    const float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    const float d = lumaOf(rgb) - k.offset;
    // A range of 0 makes the soft modes thresholds.
    const float t = k.range > 0 ? d / k.range : (d > 0 ? 1e30f : d < 0 ? -1e30f : 0.0f);
    const float f = saturate1(luminanceKeyFactor(k, t));
    for (int i = 0; i < 4; ++i) c[i] *= f;
  }
}

template <typename Constant>
bool erosionFits(const HostDraw& draw) {
  const std::int32_t a = constantOf<Constant>(draw.psConstants[0]).range;
  return a >= 0 && a <= kErosionLimit;
}

}  // namespace

const HostKernel& colorChange() { return FilterKernel<&shadeColorChange<false>>::kKernel; }
const HostKernel& colorChangeErode() { return FilterKernel<&shadeColorChange<true>, &erosionFits<ColorChange>>::kKernel; }
const HostKernel& colorKeyMask() { return FilterKernel<&shadeColorKeyMask>::kKernel; }
const HostKernel& colorKeyErode() { return FilterKernel<&shadeColorKeyErode, &erosionFits<ColorKey>>::kKernel; }
const HostKernel& chromaKeyMap() { return FilterKernel<&shadeChromaKeyMap>::kKernel; }
const HostKernel& chromaKeyCombine() { return FilterKernel<&shadeChromaKeyCombine<false>>::kKernel; }
const HostKernel& chromaKeyCombineErode() { return FilterKernel<&shadeChromaKeyCombine<true>, &erosionFits<ChromaKey>>::kKernel; }
const HostKernel& luminanceKey() { return FilterKernel<&shadeLuminanceKey>::kKernel; }

}  // namespace Kernels
