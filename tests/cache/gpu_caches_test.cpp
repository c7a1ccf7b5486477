// The model and texture caches: models read once per file and coordinate
// system, textures uploaded once and shared, or every time with the cache off.
#include "cache/gpu_caches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "cache/neighbours.h"
#include "media/image_buffer.h"
#include "media/model_buffer.h"
#include "media_fixture.h"
#include "support/test_support.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace {

TEST(ModelCache, ModelsLoadOncePerFileAndCoordinateSystem) {
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir.path() / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 1\nvn 0 0 1\nf 1//1 2//1 3//1\n");
  TestSupport::writeFile(dir.path() / "bad.obj", "f 1 2\nx\n");
  const std::wstring path = System::toWide((dir.path() / "tri.obj").string());
  Cache::ModelCache models;
  const auto plain = models.getModel(path);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->parts.size(), 1u);
  EXPECT_EQ(models.getModel(path), plain);
  // "*" asks for the adjusted coordinate system: another entry, z flipped.
  models.preloadModel(L"*" + path);
  const auto adjusted = models.getModel(L"*" + path);
  ASSERT_TRUE(adjusted);
  EXPECT_NE(adjusted, plain);
  EXPECT_EQ(adjusted->parts[0].vertices.size(), 3u);
  EXPECT_EQ(plain->parts[0].vertices[2].z, 1.0f);
  EXPECT_EQ(adjusted->parts[0].vertices[0].z, -1.0f);  // winding reversed too
  // Three vertices of 32 bytes each, for each entry.
  EXPECT_EQ(models.cache().getCount(), 2u);
  EXPECT_EQ(models.cache().getTotal(), 2 * 96);
  EXPECT_FALSE(models.getModel(System::toWide((dir.path() / "bad.obj").string())));
  EXPECT_FALSE(models.getModel(L"/nonexistent/a.obj"));
  EXPECT_EQ(models.cache().getCount(), 2u);

  Media::ModelBuffer odd;
  odd.parts.resize(2);
  odd.parts[0].vertices.resize(1);  // 32 bytes
  odd.parts[1].vertices.resize(3);  // 96 bytes
  EXPECT_EQ(Cache::ModelCache::byteSize(odd), 128);
}

// One 2 x 1 picture per path: a red and a green pixel.
class PictureInput : public Cache::InputServices {
 public:
  class File : public Cache::InputFile {
   public:
    explicit File(std::atomic<int>& reads) : reads_(reads) {}
    std::int32_t getFrameCount() override { return 1; }
    std::int32_t getRate() override { return 30; }
    std::int32_t getScale() override { return 1; }
    std::int32_t getAudioRate() override { return 0; }
    std::int64_t getAudioSamples() override { return 0; }
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t) override {
      ++reads_;
      auto image = Media::createImageBuffer(Media::kImageRgba8, 2, 1);
      const std::uint8_t pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
      std::copy(pixels, pixels + 8, image->row(0));
      return image;
    }
    std::shared_ptr<Media::AudioBuffer> readAudio(std::int32_t) override { return {}; }

   private:
    std::atomic<int>& reads_;
  };
  std::shared_ptr<Cache::InputFile> getInputFile(const std::wstring& path, std::int32_t type) override {
    if (path != L"p.png" || type != Video) return nullptr;
    return std::make_shared<File>(reads);
  }
  std::atomic<int> reads{0};
};

class VramCacheTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override { Cache::neighbours().input = &input_; }
  void TearDown() override {
    Cache::neighbours() = {};
    // The sizes the caches wrote back stay out of the suite's next test.
    for (auto [key, value] : Setting::getMainIniFile()->getSection("Cache")) value.text.clear();
    MediaGpuTest::TearDown();
  }
  static void expectPicture(Media::ResourceBuffer& texture) {
    ASSERT_EQ(texture.width, 2u);
    ASSERT_EQ(texture.height, 1u);
    const std::vector<float> p = pixels(*texture.texture);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(p.begin() + 4, p.end()), (std::vector<float>{0, 1, 0, 1}));
  }
  PictureInput input_;
};

TEST_F(VramCacheTest, TexturesAreUploadedOnceAndSharedWhileTheCacheIsOn) {
  Cache::ImageCache images;
  Cache::VramCache textures(images);
  ASSERT_TRUE(textures.isEnabled());
  const auto shared = textures.getResource(L"p.png");
  ASSERT_TRUE(shared);
  expectPicture(*shared);
  EXPECT_EQ(textures.getResource(L"p.png"), shared);
  EXPECT_EQ(textures.cache().getTotal(), 2 * 1 * 8);
  // A copy is the caller's own.
  const auto copy = textures.getResourceCopy(L"p.png");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->texture, shared->texture);
  expectPicture(*copy);
  EXPECT_EQ(input_.reads.load(), 1);
  EXPECT_FALSE(textures.getResource(L"none.png"));
  EXPECT_FALSE(textures.getResourceCopy(L"none.png"));
}

TEST_F(VramCacheTest, WithTheCacheOffEveryRequestUploadsAgain) {
  Cache::ImageCache images;
  Cache::VramCache textures(images);
  for (const std::int32_t size : {0, -1}) {
    textures.setCacheSize(size);
    EXPECT_FALSE(textures.isEnabled());
    const auto first = textures.getResource(L"p.png");
    const auto second = textures.getResource(L"p.png");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->texture, second->texture);
    expectPicture(*second);
    const auto copy = textures.getResourceCopy(L"p.png");
    ASSERT_TRUE(copy);
    expectPicture(*copy);
    EXPECT_EQ(textures.cache().getCount(), 0u);
    EXPECT_FALSE(textures.getResource(L"none.png"));
  }
  // The pictures themselves still come from the image cache, read once.
  EXPECT_EQ(input_.reads.load(), 1);
}

}  // namespace
