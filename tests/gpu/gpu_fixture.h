#pragma once
// A software device with the validation layer on: any warning or error it
// reports fails the test that caused it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

namespace GpuTesting {

using namespace Platform::Gpu;

// output = input + add, pixel by pixel, on R32_FLOAT images.
inline constexpr const char* kAddShader = R"(
cbuffer Constants : register(b0) { float add; };
Texture2D<float> input : register(t0);
RWTexture2D<float> output : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) { output[id.xy] = input.Load(int3(id.xy, 0)) + add; }
)";

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void TearDown() override;

  static Device& device() { return *device_; }
  static Context& context() { return device_->immediateContext(); }

  // A texture with the given bind flags and, when data is given, its rows.
  static std::shared_ptr<Texture2D> texture(Format format, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t bindFlags, const void* data = nullptr,
                                            std::uint32_t rowPitch = 0);
  // The texture's rows as the CPU sees them, without padding.
  static std::vector<std::uint8_t> readBack(Texture2D& texture);
  static std::shared_ptr<ComputeShader> computeShader(const std::string& source, const std::string& entry = "main");
  static std::shared_ptr<UnorderedAccessView> uav(const std::shared_ptr<Texture2D>& texture);
  static std::shared_ptr<ShaderResourceView> srv(const std::shared_ptr<Texture2D>& texture);
  static std::shared_ptr<Buffer> constants(const void* data, std::uint32_t bytes);

 private:
  static std::unique_ptr<Device> device_;
  static std::mutex messagesMutex_;
  static std::vector<std::string> messages_;
};

// The texture's rows as the CPU sees them, without padding, read through
// the device that made it.
std::vector<std::uint8_t> readBackFrom(Device& device, Texture2D& texture);

// Pseudo-random bytes, the same for the same seed.
std::vector<std::uint8_t> pattern(std::size_t bytes, std::uint32_t seed = 1);
// Bytes of one row of width pixels as the CPU sees it.
std::uint32_t rowBytes(Format format, std::uint32_t width);

// Half floats of values that half precision holds exactly.
std::uint16_t toHalf(float value);
// The value of any half, infinities and NaN included.
float fromHalf(std::uint16_t half);

}  // namespace GpuTesting
