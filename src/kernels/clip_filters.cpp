// The alpha of the line and fan clips: no texture, only the pixel's place
// relative to a line or to two rays; the output merger multiplies the
// image by it.
#include <cmath>

#include "kernels/filters_2d.h"
#include "kernels/pixel_filter.h"

namespace Kernels {
namespace {

struct LineClip {
  float offset[2];
  float direction[2];
  float length;
  float range;
};

// The line's distance from the pixel centres of row y, one per pixel.
template <typename Alpha>
void shadeLine(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out, Alpha alpha) {
  const auto k = constantOf<LineClip>(draw.psConstants[0]);
  const float py = centre(y) + k.offset[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float d = (centre(x) + k.offset[0]) * k.direction[0] + py * k.direction[1];
    float* o = out + std::size_t{x - x0} * 4;
    o[0] = o[1] = o[2] = 0;
    o[3] = alpha(k, d);
  }
}

void shadeLineEdge(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  shadeLine(draw, y, x0, x1, out,
            [](const LineClip& k, float d) { return smoothstep01((d + k.length * 0.5f) / k.length); });
}

void shadeLineBand(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  shadeLine(draw, y, x0, x1, out, [](const LineClip& k, float d) {
    const float sign = k.range > 0 ? 1.0f : k.range < 0 ? -1.0f : 0.0f;
    return smoothstep01((k.range - std::fabs(d) * sign) / k.length);
  });
}

struct AngleClip {
  float offset[2];
  float directionS[2];
  float directionE[2];
  float directionL[2];
  float range;
  float limit;
};

template <bool wide>
void shadeAngle(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const auto k = constantOf<AngleClip>(draw.psConstants[0]);
  const float py = centre(y) + k.offset[1];
  for (std::uint32_t x = x0; x < x1; ++x) {
    const float px = centre(x) + k.offset[0];
    const float dS = px * k.directionS[0] + py * k.directionS[1];
    const float dE = px * k.directionE[0] + py * k.directionE[1];
    const float dL = px * k.directionL[0] + py * k.directionL[1];
    float* o = out + std::size_t{x - x0} * 4;
    o[0] = o[1] = o[2] = 0;
    if (wide) {
      o[3] = smoothstep01((hmin(dS, dE) + k.range) / (2 * k.range)) * smoothstep01((dL + k.limit) / k.limit);
    } else {
      o[3] = 1 - smoothstep01((k.range - hmax(dS, dE)) / (2 * k.range)) * smoothstep01((k.limit - dL) / k.limit);
    }
  }
}

}  // namespace

const HostKernel& lineClipEdge() { return FilterKernel<&shadeLineEdge>::kKernel; }
const HostKernel& lineClipBand() { return FilterKernel<&shadeLineBand>::kKernel; }
const HostKernel& angleClipNarrow() { return FilterKernel<&shadeAngle<false>>::kKernel; }
const HostKernel& angleClipWide() { return FilterKernel<&shadeAngle<true>>::kKernel; }

}  // namespace Kernels
