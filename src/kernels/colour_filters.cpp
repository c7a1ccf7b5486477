// The colour filters' passes: each pixel from the texel under it (or a few
// sampled around it), with the shaders' arithmetic in the same order.
#include "kernels/colour_filters.h"

#include <cmath>

#include "kernels/pixel_filter.h"
#include "kernels/sampling.h"

namespace Kernels {
namespace {

struct ColorCorrection {
  float brightness, contrast, hue, luminance, chroma;
  std::int32_t processSaturate, processYUV;
};

void shadeColorCorrection(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColorCorrection>(draw.psConstants[0]);
  const float s = std::sin(k.hue), co = std::cos(k.hue);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    if (c[3] < 0.001f) continue;
    float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    if (k.processYUV != 0) {
      float yuv[3];
      toYCbCr(rgb, yuv);
      const float turned[3] = {yuv[0] * k.luminance, (yuv[1] * co - yuv[2] * s) * k.chroma,
                               (yuv[1] * s + yuv[2] * co) * k.chroma};
      fromYCbCr(turned, rgb);
    }
    float o[4] = {rgb[0] * k.contrast + k.brightness, rgb[1] * k.contrast + k.brightness,
                  rgb[2] * k.contrast + k.brightness, c[3]};
    if (k.processSaturate != 0)
      for (float& v : o) v = saturate1(v);
    for (int i = 0; i < 3; ++i) c[i] = o[i] * o[3];
    c[3] = o[3];
  }
}

struct ColorShift {
  float inverseSize[2], offset[2], offsetR[2], offsetG[2], offsetB[2];
  float alpha;
  std::int32_t mode;
};

void shadeColorShift(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<ColorShift>(draw.psConstants[0]);
  const HostImage& source = draw.resources[0];
  const Sampler sampler = Sampler::of(draw.samplers[0]);
  const float qy = centre(y) + k.offset[1];
  const float v = qy * k.inverseSize[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float qx = centre(x) + k.offset[0];
    const float u = qx * k.inverseSize[0];
    float r[4], g[4], b[4], src[4];
    sample(source, sampler, u + k.offsetR[0], v + k.offsetR[1], r);
    sample(source, sampler, u + k.offsetG[0], v + k.offsetG[1], g);
    sample(source, sampler, u + k.offsetB[0], v + k.offsetB[1], b);
    const float a = (r[3] + g[3] + b[3]) / 3;
    float shifted[4] = {r[0], g[1], b[2], a};
    if (k.mode == 0)
      for (int i = 0; i < 3; ++i) shifted[i] *= a;
    loadOr0(source, static_cast<std::int64_t>(std::floor(qx)), static_cast<std::int64_t>(std::floor(qy)), src);
    float* o = out + std::size_t{x - x0} * 4;
    for (int i = 0; i < 4; ++i) o[i] = src[i] + (shifted[i] - src[i]) * k.alpha;
  }
}

bool sourceSampled(const HostDraw& draw) { return static_cast<bool>(draw.resources[0]); }

struct Monochrome {
  float level[4];
  float yuv[3];
};

void shadeMonochrome(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Monochrome>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    float t[3];
    toYCbCr(c, t);
    for (int i = 0; i < 3; ++i) t[i] += (k.yuv[i] * c[3] - t[i]) * k.level[i];
    fromYCbCr(t, c);
  }
}

struct Gradation {
  float col0[4], col1[4];
  float offset[2], direction[2];
  float range;
  std::int32_t type;
};

float gradationAt(const Gradation& k, float px, float py) {
  const float along = px * k.direction[0] + py * k.direction[1];
  const float across = px * -k.direction[1] + py * k.direction[0];
  switch (k.type) {
    case 0:
      return 1 - smoothstep01((along + k.range * 0.5f) / k.range);
    case 1:
      return smoothstep01(std::sqrt(px * px + py * py) / k.range);
    case 2:
      return 1 - smoothstep01((k.range - (std::fabs(along) + std::fabs(across))) / k.range);
    case 3:
      return 1 - smoothstep01((k.range - std::fabs(along)) / k.range);
    default:
      return 0;
  }
}

void shadeGradation(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<Gradation>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  const float py = centre(y) + k.offset[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    float* c = out + std::size_t{x - x0} * 4;
    const float a = c[3];
    const float f = gradationAt(k, centre(x) + k.offset[0], py);
    for (int i = 0; i < 4; ++i) c[i] = (k.col0[i] + f * (k.col1[i] - k.col0[i])) * a;
  }
}

struct InvertLuminanceHue {
  float offset, slope, invert;
};

void shadeInvertLuminanceHue(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<InvertLuminanceHue>(draw.psConstants[0]);
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; c += 4) {
    if (c[3] < 0.001f) continue;
    const float rgb[3] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    float t[3];
    toYCbCr(rgb, t);
    t[0] = k.offset + k.slope * t[0];
    t[1] *= k.invert;
    t[2] *= k.invert;
    fromYCbCr(t, c);
    for (int i = 0; i < 3; ++i) c[i] *= c[3];
  }
}

struct InvertFlip {
  std::int32_t offset[2], direction[2];
};

void shadeInvertFlip(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<InvertFlip>(draw.psConstants[0]);
  const std::int64_t sy = k.offset[1] + std::int64_t{y} * k.direction[1];
  for (std::uint32_t x = x0; x < x1; ++x)
    loadOr0(draw.resources[0], k.offset[0] + std::int64_t{x} * k.direction[0], sy, out + std::size_t{x - x0} * 4);
}

void shadeSaturate(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  loadRow(draw.resources[0], x0, y, x1 - x0, Outside::Transparent, out);
  for (float* c = out; c < out + std::size_t{x1 - x0} * 4; ++c) *c = saturate1(*c);
}

struct LuminanceMask {
  float limitMin, limitMax;
  float scale[2];
};

void shadeLuminanceMask(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<LuminanceMask>(draw.psConstants[0]);
  const Sampler sampler = Sampler::of(draw.samplers[0]);
  const Platform::Gpu::Viewport& vp = draw.viewport;
  const float v = (centre(y) - vp.topLeftY) / vp.height;
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float u = (centre(x) - vp.topLeftX) / vp.width;
    float c[4];
    sample(draw.resources[0], sampler, (u - 0.5f) * k.scale[0] + 0.5f, (v - 0.5f) * k.scale[1] + 0.5f, c);
    const float t = saturate1((1 - lumaOf(c) - k.limitMin) / (k.limitMax - k.limitMin));
    float* o = out + std::size_t{x - x0} * 4;
    o[0] = o[1] = o[2] = 0;
    o[3] = t * t * (3 - 2 * t);
  }
}

// The texture coordinates come with the quad that carries them.
bool sampledWithUv(const HostDraw& draw) { return draw.vertexShader == "quad_pos_uv" && sourceSampled(draw); }

}  // namespace

const HostKernel& colorCorrection() { return FilterKernel<&shadeColorCorrection>::kKernel; }
const HostKernel& colorShift() { return FilterKernel<&shadeColorShift, &sourceSampled>::kKernel; }
const HostKernel& monochrome() { return FilterKernel<&shadeMonochrome>::kKernel; }
const HostKernel& gradation() { return FilterKernel<&shadeGradation>::kKernel; }
const HostKernel& invertLuminanceHue() { return FilterKernel<&shadeInvertLuminanceHue>::kKernel; }
const HostKernel& invertFlip() { return FilterKernel<&shadeInvertFlip>::kKernel; }
const HostKernel& saturatePass() { return FilterKernel<&shadeSaturate>::kKernel; }
const HostKernel& luminanceMask() { return FilterKernel<&shadeLuminanceMask, &sampledWithUv>::kKernel; }

}  // namespace Kernels
