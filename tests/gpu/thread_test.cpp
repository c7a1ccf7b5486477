#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "gpu_fixture.h"

namespace GpuTesting {
namespace {

class Threads : public GpuTest {};

// Each thread runs whole passes (bind, dispatch, unbind) under the context's
// lock, and uploads and reads back between them; both must see exactly
// their own results.
TEST_F(Threads, TwoThreadsShareTheContext) {
  auto shader = computeShader(kAddShader);
  ASSERT_TRUE(shader);
  std::atomic<int> wrong{0};
  auto work = [&](int thread) {
    const std::uint32_t width = 24 + thread;
    for (int round = 0; round < 20; ++round) {
      const float start = static_cast<float>(thread * 1000 + round);
      std::vector<float> values(std::size_t{width} * 4, start);
      auto source = texture(FORMAT_R32_FLOAT, width, 4, BIND_SHADER_RESOURCE, values.data(), width * 4);
      auto target = texture(FORMAT_R32_FLOAT, width, 4, BIND_UNORDERED_ACCESS);
      const float add[4] = {0.5f, 0, 0, 0};
      auto buffer = constants(add, 16);
      auto input = srv(source);
      auto output = uav(target);
      {
        auto hold = context().lock();
        context().csSetShader(shader);
        context().csSetShaderResources(0, 1, &input);
        context().csSetUnorderedAccessViews(0, 1, &output);
        context().csSetConstantBuffers(0, 1, &buffer);
        context().dispatch(width, 4, 1);
        context().csSetShaderResources(0, 1, nullptr);
        context().csSetUnorderedAccessViews(0, 1, nullptr);
      }
      const auto bytes = readBack(*target);
      std::vector<float> result(bytes.size() / 4);
      std::memcpy(result.data(), bytes.data(), bytes.size());
      if (result != std::vector<float>(std::size_t{width} * 4, start + 0.5f)) ++wrong;
    }
  };
  std::thread first(work, 1);
  std::thread second(work, 2);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);

  // One thread's work is there for the next thread that uses the context.
  const std::vector<std::uint8_t> bytes = pattern(64 * 64 * 4, 11);
  std::shared_ptr<Texture2D> handed;
  std::thread writer([&] {
    handed = texture(FORMAT_R8G8B8A8_UNORM, 64, 64, 0);
    context().updateSubresource(*handed, nullptr, bytes.data(), 256, 0);
  });
  writer.join();
  std::vector<std::uint8_t> seen;
  std::thread reader([&] { seen = readBack(*handed); });
  reader.join();
  EXPECT_EQ(seen, bytes);
}

}  // namespace
}  // namespace GpuTesting
