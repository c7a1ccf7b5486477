#pragma once
// Runs of texels read as a shader's Load reads them, four floats each, in
// every format an image may be uploaded in (decoded frames included), and
// runs of shaded pixels written straight into targets without blending.
// The row forms of texels.h, for the passes that read one source texel per
// pixel: SIMD for the common formats, texel by texel for the rest.
#include <cstdint>

#include "platform/gpu/host.h"

namespace Kernels {

// What a read beyond the image gives: zeros (Load, and the shaders'
// "transparent outside"), or the nearest edge texel (coordinates clamped).
enum class Outside { Transparent, Clamp };

// Whether loadRow reads this format (an unbound slot reads as empty).
bool rowReadable(const Platform::Gpu::HostImage& image);

// Texels x0 ... x0 + count - 1 of row y into out (four floats each). An
// unbound or empty image reads as zeros.
void loadRow(const Platform::Gpu::HostImage& image, std::int64_t x0, std::int64_t y, std::uint32_t count,
             Outside outside, float* out);

// Pixels [x0, x1) of row y of the draw's only target: straight stores when
// nothing blends (SIMD in the working and output formats), else through
// the output merger.
void storeRow(const Platform::Gpu::HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1,
              const float* colour);

}  // namespace Kernels
