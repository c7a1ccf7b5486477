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
  // Rows of a pattern in which every byte differs from its neighbours.
  static std::vector<std::uint8_t> pattern(std::size_t bytes, std::uint32_t seed = 1);
  static std::shared_ptr<ComputeShader> computeShader(const std::string& source, const std::string& entry = "main");
  static std::uint32_t rowBytes(Format format, std::uint32_t width);

 private:
  static std::unique_ptr<Device> device_;
  static std::mutex messagesMutex_;
  static std::vector<std::string> messages_;
};

}  // namespace GpuTesting
