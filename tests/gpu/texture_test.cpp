#include <gtest/gtest.h>

#include "gpu_fixture.h"

namespace GpuTesting {
namespace {

class Textures : public GpuTest {};

constexpr Format kAllFormats[] = {FORMAT_R16G16B16A16_FLOAT, FORMAT_A8_UNORM,          FORMAT_R32_FLOAT,
                                  FORMAT_R8G8B8A8_UNORM,     FORMAT_B8G8R8A8_UNORM,    FORMAT_B8G8R8X8_UNORM,
                                  FORMAT_R16G16B16A16_UNORM, FORMAT_R16G16B16A16_SNORM, FORMAT_G8R8_G8B8_UNORM};

TEST_F(Textures, EveryFormatUploadsAndReadsBackItsBytes) {
  for (Format format : kAllFormats) {
    SCOPED_TRACE(format);
    const std::uint32_t width = format == FORMAT_G8R8_G8B8_UNORM ? 38 : 37;
    const std::uint32_t height = 5;
    auto bytes = pattern(std::size_t{rowBytes(format, width)} * height, format);
    if (format == FORMAT_R32_FLOAT) {
      for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] &= 0x3F;  // no NaNs
    } else if (format == FORMAT_R16G16B16A16_FLOAT) {
      for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x3F;
    }
    auto texture = this->texture(format, width, height, BIND_SHADER_RESOURCE, bytes.data());
    ASSERT_TRUE(texture);
    EXPECT_EQ(readBack(*texture), bytes);
  }
}

}  // namespace
}  // namespace GpuTesting
