#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gpu_fixture.h"

namespace GpuTesting {
namespace {

using Platform::S_OK;

class Copies : public GpuTest {};

constexpr std::uint32_t kSourceWidth = 16;
constexpr std::uint32_t kSourceHeight = 12;
constexpr std::uint32_t kTargetWidth = 10;
constexpr std::uint32_t kTargetHeight = 8;

// What a copy of the source box to (x, y) leaves in the target: the box
// clamped to the source, then cut at the target's edges.
std::vector<std::uint8_t> expectedCopy(std::vector<std::uint8_t> target, const std::vector<std::uint8_t>& source,
                                       std::uint32_t x, std::uint32_t y, const Box* box) {
  const std::uint32_t left = box ? box->left : 0;
  const std::uint32_t top = box ? box->top : 0;
  const std::uint32_t right = std::min(box ? box->right : kSourceWidth, kSourceWidth);
  const std::uint32_t bottom = std::min(box ? box->bottom : kSourceHeight, kSourceHeight);
  if (box && box->front >= box->back) return target;
  for (std::uint32_t sy = top; sy < bottom; ++sy) {
    for (std::uint32_t sx = left; sx < right; ++sx) {
      const std::uint32_t tx = x + sx - left;
      const std::uint32_t ty = y + sy - top;
      if (tx >= kTargetWidth || ty >= kTargetHeight) continue;
      std::memcpy(&target[(ty * kTargetWidth + tx) * 4], &source[(sy * kSourceWidth + sx) * 4], 4);
    }
  }
  return target;
}

TEST_F(Copies, RegionsAreClampedToBothImages) {
  struct Case {
    const char* name;
    std::uint32_t x, y;
    bool whole;
    Box box;
  };
  const Case cases[] = {
      {"inside", 2, 1, false, {3, 4, 0, 7, 9, 1}},
      {"box beyond the source", 0, 0, false, {12, 9, 0, 40, 30, 1}},
      {"cut at the target's edges", 6, 5, false, {0, 0, 0, 8, 8, 1}},
      {"whole source into a smaller target", 1, 2, true, {}},
      {"origin past the target", kTargetWidth, 0, false, {0, 0, 0, 4, 4, 1}},
      {"box past the source", 0, 0, false, {16, 0, 0, 20, 4, 1}},
      {"empty box", 0, 0, false, {5, 5, 0, 5, 9, 1}},
      {"empty depth", 0, 0, false, {0, 0, 1, 4, 4, 1}},
      {"negative origin as unsigned", 0, 0, false, {0xFFFFFFFFu, 0, 0, 10, 10, 1}},
  };
  const auto sourceBytes = pattern(kSourceWidth * kSourceHeight * 4, 3);
  const auto targetBytes = pattern(kTargetWidth * kTargetHeight * 4, 4);
  auto source = texture(FORMAT_R8G8B8A8_UNORM, kSourceWidth, kSourceHeight, BIND_SHADER_RESOURCE, sourceBytes.data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = texture(FORMAT_R8G8B8A8_UNORM, kTargetWidth, kTargetHeight, BIND_SHADER_RESOURCE,
                          targetBytes.data());
    const Box* box = c.whole ? nullptr : &c.box;
    context().copySubresourceRegion(*target, c.x, c.y, 0, *source, box);
    EXPECT_EQ(readBack(*target), expectedCopy(targetBytes, sourceBytes, c.x, c.y, box));
  }
}

TEST_F(Copies, StagingRegionsMoveBothWays) {
  const auto bytes = pattern(kSourceWidth * kSourceHeight * 4, 5);
  auto source = texture(FORMAT_R8G8B8A8_UNORM, kSourceWidth, kSourceHeight, 0, bytes.data());
  const Texture2DDesc stagingDesc{kTargetWidth, kTargetHeight, FORMAT_R8G8B8A8_UNORM, Usage::Staging, 0,
                                  CPU_ACCESS_READ | CPU_ACCESS_WRITE};
  std::shared_ptr<Texture2D> first;
  std::shared_ptr<Texture2D> second;
  ASSERT_EQ(device().createTexture2D(stagingDesc, nullptr, &first), S_OK);
  ASSERT_EQ(device().createTexture2D(stagingDesc, nullptr, &second), S_OK);
  const Box box{4, 2, 0, 20, 7, 1};
  context().copySubresourceRegion(*first, 1, 1, 0, *source, &box);  // device to staging
  context().copyResource(*second, *first);                          // staging to staging
  auto target = texture(FORMAT_R8G8B8A8_UNORM, kTargetWidth, kTargetHeight, 0);
  const std::vector<std::uint8_t> zeros(kTargetWidth * kTargetHeight * 4);
  context().updateSubresource(*target, nullptr, zeros.data(), kTargetWidth * 4, 0);
  context().copyResource(*target, *second);  // staging to device
  const auto copied = readBack(*target);
  const auto expected = expectedCopy(zeros, bytes, 1, 1, &box);
  for (std::uint32_t y = 1; y < 6; ++y) {  // rows the copy wrote
    EXPECT_TRUE(std::equal(&copied[(y * kTargetWidth + 1) * 4], &copied[(y * kTargetWidth + kTargetWidth) * 4],
                           &expected[(y * kTargetWidth + 1) * 4]));
  }
}

TEST_F(Copies, OnlyRelatedFormatsCopy) {
  const auto bytes = pattern(4 * 4 * 8, 6);
  auto half = texture(FORMAT_R16G16B16A16_FLOAT, 4, 4, 0, bytes.data());
  auto unorm = texture(FORMAT_R16G16B16A16_UNORM, 4, 4, 0);
  context().copyResource(*unorm, *half);  // the same bits under another name
  EXPECT_EQ(readBack(*unorm), bytes);

  const auto rgba = pattern(4 * 4 * 4, 7);
  const auto bgra = pattern(4 * 4 * 4, 8);
  auto rgbaTexture = texture(FORMAT_R8G8B8A8_UNORM, 4, 4, 0, rgba.data());
  auto bgraTexture = texture(FORMAT_B8G8R8A8_UNORM, 4, 4, 0, bgra.data());
  context().copyResource(*bgraTexture, *rgbaTexture);
  auto smaller = texture(FORMAT_R8G8B8A8_UNORM, 3, 4, 0);
  context().copyResource(*smaller, *rgbaTexture);
  EXPECT_EQ(readBack(*bgraTexture), bgra);
}

TEST_F(Copies, WorkRecordedAcrossManyBatchesKeepsItsOrder) {
  // More commands than one batch holds, each depending on the one before.
  auto texture = this->texture(FORMAT_R32_FLOAT, 40, 1, 0);
  auto other = this->texture(FORMAT_R32_FLOAT, 40, 1, 0);
  std::vector<float> model(40, 0.0f);
  std::vector<float> otherModel(40, 0.0f);
  context().updateSubresource(*texture, nullptr, model.data(), 160, 0);
  context().updateSubresource(*other, nullptr, model.data(), 160, 0);
  for (std::uint32_t i = 0; i < 700; ++i) {
    const float value = static_cast<float>(i);
    const Box box{i % 40, 0, 0, i % 40 + 1, 1, 1};
    context().updateSubresource(*texture, &box, &value, 4, 0);
    model[i % 40] = value;
    if (i % 3 == 0) {
      context().copyResource(*other, *texture);
      otherModel = model;
    } else if (i % 3 == 1) {
      context().copyResource(*texture, *other);
      model = otherModel;
    }
  }
  const auto bytes = readBack(*texture);
  ASSERT_EQ(bytes.size(), 160u);
  EXPECT_EQ(std::memcmp(bytes.data(), model.data(), 160), 0);
}

}  // namespace
}  // namespace GpuTesting
