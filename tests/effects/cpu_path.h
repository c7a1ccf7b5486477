#pragma once
// Checks of the CPU render path: whether it runs, and both bodies of a
// pass (its CPU kernel and its shader) on the same input, so that a test
// can hold them to one image.
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "media/direct3d_service.h"

namespace EffectsTesting {

// Where the two bodies may differ: rounding of sums and of bilinear weights,
// then one step of the working format.
inline constexpr float kBodiesTolerance = 2e-3f;

inline bool cpuPath() { return Media::Direct3DService::Get()->device->adapterInfo().hostRendering; }

// Runs `pass` with the CPU bodies and then with the shaders only, and
// checks that the named shader ran on each side. `pass` returns what it
// drew.
template <typename Pass>
auto bothBodies(const char* shader, Pass pass) {
  Platform::Gpu::Device& device = *Media::Direct3DService::Get()->device;
  Platform::Gpu::Context& context = *Media::Direct3DService::Get()->context;
  context.resetPassCounts();
  auto cpu = pass();
  EXPECT_GT(context.passCounts()[shader].host, 0u) << shader << " ran on the device";
  device.setHostKernels(false);
  context.resetPassCounts();
  auto gpu = pass();
  device.setHostKernels(true);
  EXPECT_GT(context.passCounts()[shader].device, 0u) << shader;
  EXPECT_EQ(context.passCounts()[shader].host, 0u) << shader;
  return std::pair{std::move(cpu), std::move(gpu)};
}

}  // namespace EffectsTesting
