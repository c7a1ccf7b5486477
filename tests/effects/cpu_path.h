#pragma once
// Checks of the CPU render path: whether it runs, and both bodies of a
// pass (its CPU kernel and its shader) on the same input, so that a test
// can hold them to one image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "effect/effect_base.h"
#include "frame_fixture.h"
#include "media/direct3d_service.h"

namespace EffectsTesting {

// Where the two bodies may differ: rounding of sums and of bilinear weights,
// then one step of the working format.
inline constexpr float kBodiesTolerance = 2e-3f;

inline bool cpuPath() { return Media::Direct3DService::Get()->device->adapterInfo().hostRendering; }

// While it lives the passes run their shaders only, on the device, as they
// do where the CPU path does not run.
class ShadersOnly {
 public:
  ShadersOnly() { Media::Direct3DService::Get()->device->setHostKernels(false); }
  ~ShadersOnly() { Media::Direct3DService::Get()->device->setHostKernels(true); }
  ShadersOnly(const ShadersOnly&) = delete;
  ShadersOnly& operator=(const ShadersOnly&) = delete;
};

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

// The two bodies' pictures agree within kBodiesTolerance, scaled by the
// value's magnitude above 1: a step of the working format grows with it,
// and the lights and glows reach values of 10 and more.
inline void expectBodies(const Picture& cpu, const Picture& gpu) {
  ASSERT_EQ(cpu.width, gpu.width);
  ASSERT_EQ(cpu.height, gpu.height);
  int misses = 0;
  for (std::size_t i = 0; i < cpu.rgba.size(); ++i) {
    const float a = cpu.rgba[i], b = gpu.rgba[i];
    if (std::fabs(a - b) <= kBodiesTolerance * std::max(1.0f, std::fabs(b))) continue;
    const auto pixel = static_cast<std::int32_t>(i / 4);
    if (++misses <= 8)
      ADD_FAILURE() << "pixel " << pixel % cpu.width << "," << pixel / cpu.width << " component " << i % 4 << ": " << a
                    << " vs " << b;
  }
  EXPECT_EQ(misses, 0);
}

// A filter with its items settled for one pass of its shader.
struct FilterCase {
  const char* shader;
  std::function<void()> set;
  std::shared_ptr<Effect::EffectBase> filter;
};

// Each case's filter on each picture, both bodies compared; `run` filters
// a picture and reads the result back.
template <typename Run>
void expectCasesOnBothBodies(const std::vector<FilterCase>& cases,
                             std::span<const std::pair<const char*, Picture>> pictures, Run run) {
  for (const FilterCase& c : cases) {
    c.set();
    for (const auto& [name, picture] : pictures) {
      SCOPED_TRACE(testing::Message() << c.shader << " on " << name);
      const auto [cpu, gpu] = bothBodies(c.shader, [&] { return run(*c.filter, picture); });
      expectBodies(cpu, gpu);
    }
  }
}

}  // namespace EffectsTesting
