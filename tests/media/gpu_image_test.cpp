// GPU images and frame targets: sizes and views, copies and canvases, the
// auxiliary images, read-back in the target's and in other formats, and
// the read-back holder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/shader_list.h"
#include "gpu_fixture.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace MediaTesting {
namespace {

class GpuImages : public MediaGpuTest {};

// Colour i of a small picture: premultiplied, on a sixteenth grid.
std::vector<float> picture(std::uint32_t width, std::uint32_t height) {
  std::vector<float> rgba;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    const float a = static_cast<float>(i % 5 + 1) / 5 > 0.5f ? 1.0f : 0.5f;
    rgba.insert(rgba.end(), {static_cast<float>(i % 16) / 16 * a, static_cast<float>(i / 16 % 16) / 16 * a,
                             0.25f * a, a});
  }
  return rgba;
}

// One float per pixel of an R32_FLOAT image.
std::vector<float> singleFloats(Gpu::Texture2D& texture) {
  Media::ImageBuffer image;
  Media::readTexture(texture, image);
  std::vector<float> out;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      float value;
      std::memcpy(&value, image.pixels.data() + y * image.pitch + x * 4, 4);
      out.push_back(value);
    }
  }
  return out;
}

Media::RenderBuffer frameTarget(std::uint32_t width, std::uint32_t height, Gpu::Format format) {
  Media::RenderBuffer frame;
  frame.format = format;
  frame.createTexture2D(width, height);
  return frame;
}

TEST_F(GpuImages, SidesAreCutToTheLimitAndZeroByZeroStaysEmpty) {
  Media::ResourceBuffer wide(20000, 100);
  ASSERT_TRUE(wide.texture);
  EXPECT_EQ(wide.texture->desc().width, 16384u);
  EXPECT_EQ(wide.texture->desc().height, 100u);
  EXPECT_EQ(wide.getFormat(), Gpu::FORMAT_R16G16B16A16_FLOAT);

  Media::ResourceBuffer empty(0, 0);
  EXPECT_FALSE(empty.texture);
  EXPECT_EQ(Media::ResourceBuffer::create(0, 0, Gpu::FORMAT_A8_UNORM)->texture, nullptr);

  const std::string error = TestSupport::exceptionText([] { Media::ResourceBuffer line(0, 5); });
  EXPECT_EQ(error.rfind("Direct3D.device->CreateTexture2D() failed.", 0), 0u) << error;
  EXPECT_NE(error.find("[Place]\nMedia::ResourceBuffer::createTexture2D()"), std::string::npos) << error;
}

TEST_F(GpuImages, OnlyDrawableFormatsGetTargetAndUnorderedViews) {
  for (Gpu::Format format : {Gpu::FORMAT_R16G16B16A16_FLOAT, Gpu::FORMAT_A8_UNORM, Gpu::FORMAT_R32_FLOAT}) {
    SCOPED_TRACE(format);
    auto image = Media::ResourceBuffer::create(4, 4, format);
    image->createShaderResourceView();
    image->createRenderTargetView();
    image->createUnorderedAccessView();
    EXPECT_TRUE(image->shaderResourceView && image->renderTargetView && image->unorderedAccessView);
  }
  auto rgba = Media::ResourceBuffer::create(4, 4, Gpu::FORMAT_R8G8B8A8_UNORM);
  rgba->createShaderResourceView();
  EXPECT_TRUE(rgba->shaderResourceView);
  const std::string error = TestSupport::exceptionText([&] { rgba->createRenderTargetView(); });
  EXPECT_EQ(error.rfind("Direct3D.device->CreateRenderTargetView() failed.", 0), 0u) << error;
  EXPECT_NE(error.find("Media::ResourceBuffer::createRenderTargetView()"), std::string::npos);
  EXPECT_NE(TestSupport::exceptionText([&] { rgba->createUnorderedAccessView(); })
                .find("Direct3D.device->CreateUnorderedAccessView() failed."),
            std::string::npos);
}

TEST_F(GpuImages, ClearsFillTheWholeImage) {
  auto image = this->image(3, 2, std::vector<float>(24, 0));
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
  image->clear(colour);
  std::vector<float> expected;
  for (int i = 0; i < 6; ++i) expected.insert(expected.end(), colour, colour + 4);
  EXPECT_EQ(pixels(*image->texture), expected);
  image->clearUnorderedAccessView(0.5f);
  EXPECT_EQ(pixels(*image->texture), std::vector<float>(24, 0.5f));
}

TEST_F(GpuImages, RegionCopiesOnlyWhenTheBoxReachesTheDestination) {
  const auto values = picture(10, 10);
  auto source = image(10, 10, values);
  auto target = image(10, 10, std::vector<float>(400, 0));
  target->copyRegionFrom(*source, static_cast<std::uint32_t>(-1), 0, 10, 10);
  EXPECT_EQ(pixels(*target->texture), std::vector<float>(400, 0));
  target->copyRegionFrom(*source, 0, 0, 10, 10);
  EXPECT_EQ(pixels(*target->texture), values);

  // A box further in: its pixels land at the origin.
  auto small = image(4, 4, std::vector<float>(64, 0));
  small->copyRegionFrom(*source, 3, 2, 4, 4);
  const auto p = pixels(*small->texture);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(p[(y * 4 + x) * 4 + c], values[((y + 2) * 10 + x + 3) * 4 + c]);
    }
  }
}

TEST_F(GpuImages, CloneAndCanvasPlaceThePictureAtTheOffset) {
  const std::uint32_t w = 8, h = 6;
  const auto values = picture(w, h);
  auto source = image(w, h, values);
  EXPECT_EQ(pixels(*source->clone()->texture), values);

  struct Case {
    std::uint32_t width, height;
    std::int32_t x, y;
  };
  const Case cases[] = {{5, 4, -5, -5}, {w, h, 5, 5}, {w, h, 0, 0}, {12, 9, 2, 1},
                        {w, h, static_cast<std::int32_t>(w), 0}, {w, h, 0, 40}, {w, h, -8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width));
    auto canvas = source->cloneCanvas(c.width, c.height, c.x, c.y);
    ASSERT_EQ(canvas->width, c.width);
    const auto p = pixels(*canvas->texture);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const std::int64_t sx = std::int64_t{x} - c.x;
        const std::int64_t sy = std::int64_t{y} - c.y;
        const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
        for (int k = 0; k < 4; ++k) {
          const float expected = inside ? values[(sy * w + sx) * 4 + k] : 0.0f;
          ASSERT_EQ(p[(y * c.width + x) * 4 + k], expected) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GpuImages, AuxiliaryImagesAreMadeOnceClearedAndKeepTheirSize) {
  Media::RenderBuffer frame = frameTarget(4, 3, service().pixelFormat);
  EXPECT_FALSE(frame.depthBuffer);
  Media::ResourceBuffer& depth = frame.getDepthBuffer();
  EXPECT_EQ(&frame.getDepthBuffer(), &depth);
  EXPECT_EQ(depth.getFormat(), Gpu::FORMAT_R32_FLOAT);
  EXPECT_EQ(singleFloats(*depth.texture), std::vector<float>(12, 1e10f));
  EXPECT_EQ(singleFloats(*frame.getTransparentDepthBuffer().texture), std::vector<float>(12, 1e10f));
  EXPECT_EQ(pixels(*frame.getTransparentBuffer().texture), std::vector<float>(48, 0));
  std::vector<float> noNormal;
  for (int i = 0; i < 12; ++i) noNormal.insert(noNormal.end(), {0, 0, 0, -1});
  EXPECT_EQ(pixels(*frame.getNormalBuffer().texture), noNormal);
  EXPECT_EQ(pixels(*frame.getNormalTransparentBuffer().texture), noNormal);
  frame.getNormalBuffer().createUnorderedAccessView();

  // A same-size request keeps texture and views; a new size keeps the
  // auxiliary images as they were.
  frame.createRenderTargetView();
  const auto view = frame.renderTargetView;
  frame.createTexture2D(4, 3);
  EXPECT_EQ(frame.renderTargetView, view);
  frame.createTexture2D(6, 6);
  EXPECT_FALSE(frame.renderTargetView);
  EXPECT_EQ(frame.texture->desc().width, 6u);
  EXPECT_EQ(frame.getDepthBuffer().width, 4u);
}

TEST_F(GpuImages, NormalImagesStayHalfFloatWhateverTheWorkingFormat) {
  const Gpu::Format working = service().pixelFormat;
  service().pixelFormat = Gpu::FORMAT_R8G8B8A8_UNORM;
  std::string failure;
  try {
    Media::RenderBuffer frame = frameTarget(2, 2, Gpu::FORMAT_R8G8B8A8_UNORM);
    Media::ResourceBuffer& normal = frame.getNormalBuffer();
    EXPECT_EQ(normal.getFormat(), Gpu::FORMAT_R16G16B16A16_FLOAT);
    normal.createUnorderedAccessView();
    EXPECT_TRUE(normal.unorderedAccessView);
    EXPECT_EQ(frame.getTransparentBuffer().getFormat(), Gpu::FORMAT_R8G8B8A8_UNORM);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  service().pixelFormat = working;
  EXPECT_EQ(failure, "");
}

TEST_F(GpuImages, FrameTargetBindFlagsFollowFormatAndSampleCount) {
  Media::RenderBuffer working = frameTarget(2, 2, service().pixelFormat);
  EXPECT_EQ(working.texture->desc().bindFlags, 0xA8u);
  Media::RenderBuffer bytes = frameTarget(2, 2, Gpu::FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(bytes.texture->desc().bindFlags, 0x28u);
  Media::RenderBuffer multisampled;
  multisampled.format = service().pixelFormat;
  multisampled.sampleDesc = {4, 0};
  const std::string error = TestSupport::exceptionText([&] { multisampled.createTexture2D(2, 2); });
  EXPECT_NE(error.find("[Place]\nMedia::RenderBuffer::createTexture2D()"), std::string::npos) << error;
  EXPECT_FALSE(multisampled.texture);
}

TEST_F(GpuImages, ReadImageKeepsTheGpuPitchAndFormat) {
  const auto values = picture(5, 3);
  Media::RenderBuffer frame = frameTarget(5, 3, service().pixelFormat);
  fill(*frame.texture, values);
  const auto image = frame.readImage();
  EXPECT_EQ(image->format, Gpu::FORMAT_R16G16B16A16_FLOAT);
  ASSERT_EQ(image->width, 5u);
  EXPECT_GE(image->pitch, 40u);
  EXPECT_EQ(image->pixels.size(), 3 * image->pitch);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t i = 0; i < 20; ++i) {
      std::uint16_t half;
      std::memcpy(&half, image->pixels.data() + y * image->pitch + i * 2, 2);
      EXPECT_EQ(GpuTesting::fromHalf(half), values[y * 20 + i]);
    }
  }
}

TEST_F(GpuImages, ReadImageAsConvertsAlphaAsTheFormatAsks) {
  // Premultiplied (0.1875, 0.09375, 0.75, 0.75), out of range
  // (1, -0.25, 0.5625, 0.75) and a transparent pixel.
  const std::vector<float> values = {0.1875f, 0.09375f, 0.75f, 0.75f, 1.0f, -0.25f, 0.5625f, 0.75f, 0.5f, 0.25f, 0, 0};
  Media::RenderBuffer frame = frameTarget(3, 1, service().pixelFormat);
  fill(*frame.texture, values);
  auto bytes = [](const std::shared_ptr<Media::ImageBuffer>& image) {
    return std::vector<int>(image->pixels.data(), image->pixels.data() + 12);
  };
  const auto straight = frame.readImageAs(Gpu::FORMAT_R8G8B8A8_UNORM, true);
  EXPECT_EQ(straight->format, Gpu::FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(bytes(straight), (std::vector<int>{64, 32, 255, 191, 255, 0, 191, 191, 0, 0, 0, 0}));
  const auto clamped = frame.readImageAs(Gpu::FORMAT_R8G8B8A8_UNORM, false);
  EXPECT_EQ(bytes(clamped), (std::vector<int>{48, 24, 191, 191, 191, 0, 143, 191, 0, 0, 0, 0}));
  const auto bgra = frame.readImageAs(Gpu::FORMAT_B8G8R8A8_UNORM, true);
  EXPECT_EQ(bgra->format, Gpu::FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(bytes(bgra), (std::vector<int>{255, 32, 64, 191, 191, 0, 255, 191, 0, 0, 0, 0}));
  const auto opaque = frame.readImageAs(Gpu::FORMAT_B8G8R8X8_UNORM, false);
  EXPECT_EQ(opaque->pixels.data()[3], 255);
  EXPECT_EQ(opaque->pixels.data()[11], 255);
}

TEST_F(GpuImages, FrameToImageCopiesOrDrawsOpaque) {
  const auto values = picture(4, 4);
  Media::RenderBuffer frame = frameTarget(4, 4, service().pixelFormat);
  fill(*frame.texture, values);
  EXPECT_EQ(pixels(*frame.toResourceBuffer(true)->texture), values);
  auto opaque = values;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 1;
  EXPECT_EQ(pixels(*frame.toResourceBuffer(false)->texture), opaque);
}

TEST_F(GpuImages, ReadbackHolderTakesTheFrameAsBytes) {
  const std::vector<float> values = {1, 0.25f, 0, 1, 0, 0, 0.125f, 0.75f};
  Media::RenderBuffer frame = frameTarget(2, 1, service().pixelFormat);
  fill(*frame.texture, values);
  Media::ReadbackImage holder;
  holder.copyFrom(frame);
  std::lock_guard<std::mutex> lock(holder.mutex);
  ASSERT_EQ(holder.image.format, Gpu::FORMAT_R8G8B8A8_UNORM);
  ASSERT_EQ(holder.image.width, 2u);
  const std::uint8_t* p = holder.image.pixels.data();
  EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{255, 64, 0, 255, 0, 0, 32, 191}));
}

TEST_F(GpuImages, UploadTakesTheImageAndRefusesRowsItDoesNotHold) {
  // A YUY2 picture becomes a packed 4:2:2 texture of the same size.
  auto yuy2 = Media::createImageBuffer(107, 4, 2);
  std::memset(yuy2->pixels.data(), 0x80, yuy2->pixels.size());
  Media::ResourceBuffer image;
  image.upload(*yuy2);
  ASSERT_TRUE(image.texture);
  EXPECT_EQ(image.getFormat(), Gpu::FORMAT_G8R8_G8B8_UNORM);
  EXPECT_EQ(image.texture->desc().width, 4u);
  EXPECT_NE(TestSupport::exceptionText([&] { image.createRenderTargetView(); }).find("CreateRenderTargetView"),
            std::string::npos);

  // A pitch shorter than a row, or a block shorter than the rows, is refused
  // before the device reads past it.
  Media::ImageBuffer narrow;
  narrow.format = 28;
  narrow.create(8, 4, 16);
  const std::string error = TestSupport::exceptionText([&] { image.upload(narrow); });
  EXPECT_EQ(error.rfind("Direct3D.device->CreateTexture2D() failed.", 0), 0u) << error;
  EXPECT_FALSE(image.texture);
}

// A picture of more than 16 MiB goes up and into the working format in
// bands of rows: every row, those where two bands meet among them, holds
// its own pixels, premultiplied.
TEST_F(GpuImages, ALargePictureIsUploadedAndConvertedInBandsThatMeetExactly) {
  constexpr std::uint32_t kSide = 2100;  // 17.6 MB as it is, 35 MB converted
  auto picture = Media::createImageBuffer(28, kSide, kSide);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    std::uint8_t* row = picture->pixels.data() + std::size_t{y} * picture->pitch;
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::uint8_t texel[4] = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8),
                                     static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y % 2 ? 128 : 255)};
      std::memcpy(row + 4 * x, texel, 4);
    }
  }
  Media::ResourceBuffer image;
  image.createFromImage(*picture);
  ASSERT_EQ(image.getFormat(), Gpu::FORMAT_R16G16B16A16_FLOAT);
  const std::vector<float> converted = pixels(*image.texture);
  ASSERT_EQ(converted.size(), std::size_t{kSide} * kSide * 4);
  std::uint32_t wrongRows = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    const float a = y % 2 ? 128 / 255.0f : 1.0f;
    bool right = true;
    for (std::uint32_t x = 0; x < kSide; x += 7) {
      const float* p = &converted[(std::size_t{y} * kSide + x) * 4];
      const float expected[4] = {(y & 255) / 255.0f * a, (y >> 8) / 255.0f * a, (x & 255) / 255.0f * a, a};
      for (int c = 0; c < 4; ++c) right &= std::abs(p[c] - expected[c]) < 2e-3f;
    }
    if (!right && ++wrongRows <= 3) ADD_FAILURE() << "row " << y;
  }
  EXPECT_EQ(wrongRows, 0u);
}

}  // namespace
}  // namespace MediaTesting
