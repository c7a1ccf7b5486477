#pragma once
// The output merger on the CPU: shaded pixels go into a target through the
// bound blend state and write mask, as the device blends them.
#include <cstdint>

#include "platform/gpu/host.h"

namespace Kernels {

// Pixels [x0, x1) of row y of target `index`: `colour` holds four floats
// per pixel (SV_Target), `second` the second source of dual-source blends
// (null when the shader has none), `keep` zero for pixels the shader
// discards (null: none).
void mergeRow(const Platform::Gpu::HostDraw& draw, std::uint32_t index, std::uint32_t y, std::uint32_t x0,
              std::uint32_t x1, const float* colour, const float* second = nullptr,
              const std::uint8_t* keep = nullptr);

// Whether target `index` blends premultiplied over (One, InvSrcAlpha) with
// every channel written: the kernels' fast paths.
bool blendsOver(const Platform::Gpu::HostDraw& draw, std::uint32_t index);

// Whether the blend state needs a second source.
bool usesSecondSource(const Platform::Gpu::HostDraw& draw);

}  // namespace Kernels
