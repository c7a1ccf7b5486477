#pragma once
// Passes drawn over their whole target by the full-target quad (the vertex
// shaders "quad_pos" and "quad_pos_uv"): the pixel shader gives each pixel
// of the viewport its colour, and the output merger puts it into the
// target. Most filters are such passes.
#include <cstdint>
#include <cstring>

#include "platform/gpu/host.h"

namespace Kernels {

using Platform::Gpu::HostDispatch;
using Platform::Gpu::HostDraw;
using Platform::Gpu::HostImage;

// Shades pixels [x0, x1) of row y, four floats each, into `out`.
using ShadeRow = void (*)(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out);

// The draw is the full-target quad over a whole-pixel viewport into one
// target of a format the kernels know.
bool isFullTargetQuad(const HostDraw& draw);

// Every row of the drawn area, shaded and merged, in bands over the
// kernels' threads.
void runFullTarget(const HostDraw& draw, ShadeRow shade);

// A constant buffer read as the record T (zeros past its end).
template <typename T>
T constantOf(const Platform::Gpu::HostBytes& bytes) {
  T value{};
  if (bytes.data) std::memcpy(&value, bytes.data, bytes.size < sizeof value ? bytes.size : sizeof value);
  return value;
}

}  // namespace Kernels
