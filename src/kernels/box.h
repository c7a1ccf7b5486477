#pragma once
// Internal: one box pass of the blur (blur.cpp) and chains of them run as
// one (box_chain.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gpu/host.h"

namespace Kernels {

// Output pixel p is `divide` times the sum of the 2 range + 1 source texels
// from p + first() on along the pass's axis (-2 range when it expands);
// beyond the source, transparent black or (clamp) the nearest edge texel.
// The pass writes [0, width) x [0, height) of a target of targetWidth x
// targetHeight.
struct BoxStep {
  bool vertical = false;
  bool expand = false;
  bool clamp = false;
  std::int32_t range = 0;
  float divide = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t targetWidth = 0, targetHeight = 0;
  // An expanding pass keeps its output centred on its input: minus half of
  // what the output adds to the input along the axis, rounded down (-range
  // unless the output was cut at the largest side).
  std::int32_t centring = 0;
  std::int32_t first() const { return expand ? centring - range : -range; }
};

void runBox(const BoxStep& step, const Platform::Gpu::HostImage& source, const Platform::Gpu::HostImage& target);

// steps[0] reads `source`, each next step the one before, the last writes
// `target`; the images between are not written. False, having done
// nothing, when the chain does not fit (then run the steps one by one).
bool runBoxChain(const BoxStep* steps, std::size_t count, const Platform::Gpu::HostImage& source,
                 const Platform::Gpu::HostImage& target);
// The rows such a chain would write into `target`, read without writing
// them; null when the chain does not fit. A chain of expanding passes over
// transparent surroundings reads as one separable filter (box_filter.cpp).
std::unique_ptr<Platform::Gpu::HostChainRows> boxChainRows(const BoxStep* steps, std::size_t count,
                                                           const Platform::Gpu::HostImage& source,
                                                           const Platform::Gpu::HostImage& target);

// What running such a chain as one keeps beside its images, on every
// thread at once (HostDeferredPass::chainBytes): kNotFused when it does not
// fit, or when one reader's rows would pass a bound that does not grow
// with the chain (then runBoxChain and boxChainRows decline it).
std::uint64_t boxChainBytes(const BoxStep* steps, std::size_t count, const Platform::Gpu::HostImage& source,
                            const Platform::Gpu::HostImage& target);

std::unique_ptr<Platform::Gpu::HostChainRows> boxFilterRows(const BoxStep* steps, std::size_t count,
                                                            const Platform::Gpu::HostImage& source,
                                                            const Platform::Gpu::HostImage& target);
// What one reader of boxFilterRows over so many columns keeps; 0 when the
// chain is not one filter.
std::uint64_t boxFilterBytes(const BoxStep* steps, std::size_t count, const Platform::Gpu::HostImage& source,
                             const Platform::Gpu::HostImage& target, std::uint32_t columns);

}  // namespace Kernels
