#pragma once
// Internal: the object shaders' footprint sampling for a triangle whose
// texture coordinates follow the screen's axes (a picture scaled, moved or
// mirrored, but not turned). A pixel's samples then form a grid of columns
// and rows, and bilinear weights split the same way, so the sum separates:
// per pixel row the texel rows are combined once (SIMD), then each pixel
// sums its few columns. Gives sampleFootprint's values up to the rounding
// of the sums.
#include <cstdint>
#include <vector>

#include "kernels/sampling.h"
#include "kernels/triangles.h"

namespace Kernels {

// Per pixel of one axis: the texels its samples read (-1: the border) and
// their weights, the pixel's share of the grid included.
struct AxisTaps {
  std::int64_t first = 0;           // the pixel of entry 0
  std::vector<std::uint32_t> start;  // per pixel, into index and weight; one more at the end
  std::vector<std::int64_t> index;
  std::vector<float> weight;
};

class FootprintRows {
 public:
  // Null-like (!ready()) when the triangle's texture coordinates do not
  // follow the axes or the image is not of the working format.
  FootprintRows(const Platform::Gpu::HostImage& image, const Sampler& sampler, const Triangle& t, bool perspective);
  bool ready() const { return ready_; }
  // The samples of pixels [x0, x1) of row y, premultiplied RGBA.
  void row(std::int64_t y, std::int64_t x0, std::int64_t x1, float* out) const;

 private:
  const Platform::Gpu::HostImage& image_;
  Sampler sampler_;
  bool ready_ = false;
  AxisTaps columns_, rows_;
};

}  // namespace Kernels
