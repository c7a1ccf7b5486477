// The resource service: what it builds and registers at start-up, what it
// leaves for first use, and the lookup-table images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "effect/neighbours.h"
#include "media/neighbours.h"
#include "media_fixture.h"
#include "resource/resource_service.h"
#include "support/test_support.h"

namespace MediaTesting {
namespace {

class ResourceServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MediaGpuTest::startService(); }
  static void TearDownTestSuite() { MediaGpuTest::stopService(); }
  void SetUp() override { System::acquire<Resource::ResourceService>(); }
  void TearDown() override {
    System::release<Resource::ResourceService>();
    Media::Direct3DService::Get()->context->finish();
  }
  static Resource::ResourceService& resources() { return *Resource::ResourceService::Get(); }
};

std::vector<float> tableValues(Media::ResourceBuffer& image) {
  Media::ImageBuffer read;
  Media::readTexture(*image.texture, read);
  std::vector<float> values(256 * 256);
  for (std::uint32_t y = 0; y < 256; ++y) std::memcpy(&values[y * 256], read.pixels.data() + y * read.pitch, 1024);
  return values;
}

std::uint32_t bits(float value) {
  std::uint32_t b;
  std::memcpy(&b, &value, 4);
  return b;
}

TEST_F(ResourceServiceTest, RegistersItsListsAndMakesStatesOnFirstUse) {
  Resource::ResourceService& service = resources();
  const Media::SharedResources& shared = Media::neighbours().shared;
  EXPECT_EQ(shared.shaderList, &service.shaderList);
  EXPECT_EQ(shared.samplerStates, &service.samplerStates);
  EXPECT_EQ(shared.blendStates, &service.blendStates);
  EXPECT_EQ(shared.rasterizerStates, &service.rasterizerStates);
  for (std::size_t i = 0; i < Shader::SamplerStateList::kCount; ++i) EXPECT_FALSE(service.samplerStates.created(i));
  for (std::size_t i = 0; i < Shader::BlendStateList::kCount; ++i) EXPECT_FALSE(service.blendStates.created(i));
  EXPECT_TRUE(service.shaderList.copy.shader);  // built-in shaders load at once
  EXPECT_FALSE(service.shuffledRampTable.image);
  EXPECT_FALSE(service.smoothNoiseTable.image);

  // A GPU image made now takes the lists.
  Media::ResourceBuffer image(2, 2);
  Effect::MediaServices* media = Effect::neighbours().media;
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->getYuvTableNames(), (std::vector<std::wstring>{L"BT.601", L"BT.709", L"BT.2020"}));
  auto cpu = Media::createImageBuffer(28, 3, 2);
  std::memset(cpu->pixels.data(), 0xFF, cpu->pixels.size());
  const auto uploaded = media->createFromImage(*cpu);
  ASSERT_TRUE(uploaded && uploaded->texture);
  EXPECT_EQ(uploaded->width, 3u);
  EXPECT_EQ(uploaded->getFormat(), Gpu::FORMAT_R16G16B16A16_FLOAT);
  const auto copy = media->cloneImage(*uploaded);
  EXPECT_EQ(MediaGpuTest::pixels(*copy->texture), std::vector<float>(24, 1.0f));

  System::release<Resource::ResourceService>();
  EXPECT_EQ(Media::neighbours().shared.shaderList, nullptr);
  EXPECT_EQ(Effect::neighbours().media, nullptr);
  System::acquire<Resource::ResourceService>();
}

TEST_F(ResourceServiceTest, ShuffledRampHoldsEveryStepOnce) {
  Media::ResourceBuffer& ramp = resources().shuffledRampTable.get();
  EXPECT_EQ(&resources().shuffledRampTable.get(), &ramp);  // built once
  EXPECT_EQ(ramp.getFormat(), Gpu::FORMAT_R32_FLOAT);
  EXPECT_EQ(ramp.width, 256u);
  ramp.createShaderResourceView();
  ramp.createRenderTargetView();
  ramp.createUnorderedAccessView();
  const std::vector<float> values = tableValues(ramp);
  // Values computed independently of this program.
  EXPECT_EQ(bits(values[0]), 0x3dfef8ffu);
  EXPECT_EQ(bits(values[1]), 0x3f4375c3u);
  EXPECT_EQ(bits(values[255]), 0x3f3e22beu);
  EXPECT_EQ(bits(values[40000]), 0x3f2804a8u);
  EXPECT_EQ(bits(values[65535]), 0x3f42aec3u);
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  for (std::uint32_t k = 0; k < 65536; ++k) ASSERT_EQ(sorted[k], static_cast<float>(k) / 65535.0f) << k;
}

TEST_F(ResourceServiceTest, SmoothNoiseSpansExactlyMinusHalfToHalf) {
  const std::vector<float> values = tableValues(resources().smoothNoiseTable.get());
  EXPECT_EQ(*std::min_element(values.begin(), values.end()), -0.5f);
  EXPECT_EQ(*std::max_element(values.begin(), values.end()), 0.5f);
  EXPECT_EQ(bits(values[0]), 0xbd7ce920u);  // wraps to the last row and column
  EXPECT_EQ(bits(values[1]), 0x3b83bb00u);
  EXPECT_EQ(bits(values[255]), 0xbdac210cu);
  EXPECT_EQ(bits(values[256 * 255]), 0xbdcab1f0u);
  EXPECT_EQ(bits(values[12345]), 0xbd423f78u);
  // A second build gives the same bits.
  std::shared_ptr<Media::ResourceBuffer> again;
  Resource::buildSmoothNoiseTable(&again);
  EXPECT_EQ(tableValues(*again), values);
}

TEST_F(ResourceServiceTest, ATableWithoutGeneratorThrows) {
  Resource::LookupTable table;
  EXPECT_THROW(table.get(), std::bad_function_call);
  EXPECT_FALSE(table.image);
}

}  // namespace
}  // namespace MediaTesting
