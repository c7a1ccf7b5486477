#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "gpu_fixture.h"

namespace GpuTesting {
namespace {

class Compute : public GpuTest {};

TEST_F(Compute, OneGroupPerPixelOfAFullHdImage) {
  auto shader = computeShader(R"(
RWTexture2D<float> target : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = id.x + id.y * 2048; }
)");
  ASSERT_TRUE(shader);
  auto image = texture(FORMAT_R32_FLOAT, 1920, 1080, BIND_UNORDERED_ACCESS);
  std::shared_ptr<UnorderedAccessView> view;
  ASSERT_EQ(device().createUnorderedAccessView(image, &view), Platform::S_OK);
  context().csSetShader(shader);
  context().csSetUnorderedAccessViews(0, 1, &view);
  auto start = std::chrono::steady_clock::now();
  context().dispatch(1920, 1080, 1);
  context().finish();
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("dispatch %.1f ms\n", ms);
  const auto bytes = readBack(*image);
  ASSERT_EQ(bytes.size(), 1920u * 1080u * 4u);
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < 1080; ++y) {
    for (std::uint32_t x = 0; x < 1920; ++x) {
      float value;
      std::memcpy(&value, bytes.data() + (std::size_t{y} * 1920 + x) * 4, 4);
      wrong += value != static_cast<float>(x + y * 2048);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace GpuTesting
