#pragma once
// What the kernels of the per-pixel filters share: texels read as a
// shader's Load reads them (zeros outside the image and from an unbound
// slot), whole rows of them, and the kernel of a full-target pass made
// from its row body. Such a pass is taken when it is the full-target quad,
// every bound texture is of a format the kernels read, and the blend state
// needs no second source (the filters write one colour).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/bands.h"
#include "kernels/full_target.h"
#include "kernels/output_merger.h"
#include "kernels/texel_rows.h"
#include "kernels/texels.h"

namespace Kernels {

// Load(int3(x, y, 0)): zeros outside the image or when nothing is bound.
inline void loadOr0(const HostImage& image, std::int64_t x, std::int64_t y, float out[4]) {
  if (!image || x < 0 || y < 0 || x >= image.width || y >= image.height) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  loadTexel(image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), out);
}

// SV_Position's coordinate of pixel i.
inline float centre(std::uint32_t i) { return static_cast<float>(i) + 0.5f; }

// The shader's min, max and saturate: a NaN operand gives the other one.
inline float hmin(float a, float b) { return std::fmin(a, b); }
inline float hmax(float a, float b) { return std::fmax(a, b); }
inline float clampTo(float v, float lo, float hi) { return hmin(hmax(v, lo), hi); }
inline float saturate1(float v) { return clampTo(v, 0.0f, 1.0f); }
inline float smoothstep01(float t) {
  t = saturate1(t);
  return t * t * (3 - 2 * t);
}

// The BT.601 sets of the colour filters.
inline float lumaOf(const float c[3]) { return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f; }
inline void toYCbCr(const float c[3], float out[3]) {
  out[0] = lumaOf(c);
  out[1] = c[0] * -0.169f + c[1] * -0.331f + c[2] * 0.5f;
  out[2] = c[0] * 0.5f + c[1] * -0.419f + c[2] * -0.081f;
}
inline void fromYCbCr(const float y[3], float out[3]) {
  out[0] = y[0] + 1.402f * y[2];
  out[1] = y[0] - 0.344f * y[1] - 0.714f * y[2];
  out[2] = y[0] + 1.772f * y[1];
}

// Rows y - r ... y + r of texels x0 - r ... x1 + r - 1 as Load reads
// them (zeros outside), for passes that read a square around each pixel.
class TexelWindow {
 public:
  TexelWindow(const HostImage& image, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, std::int32_t r)
      : x0_(x0), r_(r), span_(std::size_t{x1 - x0} + 2 * static_cast<std::size_t>(r)),
        texels_(span_ * (2 * static_cast<std::size_t>(r) + 1) * 4) {
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      loadRow(image, std::int64_t{x0} - r, std::int64_t{y} + dy, static_cast<std::uint32_t>(span_), Outside::Transparent,
              &texels_[static_cast<std::size_t>(dy + r) * span_ * 4]);
    }
  }
  // The texel at (x + dx, y + dy), |dx|, |dy| <= r.
  const float* at(std::uint32_t x, std::int32_t dx, std::int32_t dy) const {
    return &texels_[(static_cast<std::size_t>(dy + r_) * span_ + (x - x0_) + static_cast<std::size_t>(dx + r_)) * 4];
  }

 private:
  std::uint32_t x0_;
  std::int32_t r_;
  std::size_t span_;
  std::vector<float> texels_;
};

// Every bound texture is of a format the kernels read, and the merge needs
// only the one colour the filters write.
bool fitsFilter(const HostDraw& draw);

// The kernel of a full-target filter whose shader gives each pixel what
// Shade gives; Fits adds the pass's own conditions on its bindings.
inline bool anyBindings(const HostDraw&) { return true; }

template <ShadeRow Shade, bool (*Fits)(const HostDraw&) = &anyBindings>
struct FilterKernel {
  static bool acceptsDraw(const HostDraw& draw) { return isFullTargetQuad(draw) && fitsFilter(draw) && Fits(draw); }
  static void runDraw(const HostDraw& draw) { runFullTarget(draw, Shade); }
  static constexpr Platform::Gpu::HostKernel kKernel{&acceptsDraw, &runDraw, nullptr, nullptr};
};

// A full-target pass whose shader may discard: shade(x, y, out) gives
// pixel (x, y) its four floats, or false where the shader discards and the
// target keeps what it holds.
template <typename ShadePixel>
void runDiscarding(const HostDraw& draw, ShadePixel shade) {
  const std::uint32_t width = draw.right - draw.left;
  forEachBand(draw.top, draw.bottom, [&](std::uint32_t first, std::uint32_t end) {
    std::vector<float> colour(std::size_t{width} * 4);
    std::vector<std::uint8_t> keep(width);
    for (std::uint32_t y = first; y < end; ++y) {
      bool discards = false;
      for (std::uint32_t i = 0; i < width; ++i) {
        keep[i] = shade(draw.left + i, y, &colour[std::size_t{i} * 4]);
        discards |= !keep[i];
      }
      mergeRow(draw, 0, y, draw.left, draw.right, colour.data(), nullptr, discards ? keep.data() : nullptr);
    }
  });
}

}  // namespace Kernels
