#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <numeric>
#include <thread>

#include "media/image_buffer.h"
#include "media/image_service.h"
#include "platform/os/resource.h"
#include "support/test_support.h"
#include "system/clipboard.h"
#include "system/service.h"
#include "system/text.h"

namespace {

using Media::BitmapInfoHeader;
using Media::ImageBuffer;
namespace Wic = Platform::Wic;

std::wstring wide(const std::filesystem::path& path) { return System::toWide(path.string()); }

TEST(ImageBuffer, DefaultPitchIsRowRoundedTo32Bytes) {
  struct Case {
    std::uint32_t format, width, pitch;
  };
  for (const Case& c : {Case{10, 1, 32}, Case{11, 1, 32}, Case{13, 1, 32}, Case{28, 1, 32}, Case{87, 1, 32},
                        Case{88, 1, 32}, Case{107, 1, 32}, Case{10, 9, 96}, Case{107, 16, 32}, Case{87, 9, 64}}) {
    ImageBuffer image;
    image.format = c.format;
    image.width = c.width;
    EXPECT_EQ(image.getDefaultPitchSize(), c.pitch) << c.format << " " << c.width;
  }
  ImageBuffer unknown;
  unknown.format = 2;
  unknown.width = 4;
  const std::string text = TestSupport::exceptionText([&] { unknown.getDefaultPitchSize(); });
  EXPECT_NE(text.find("image format not supported."), std::string::npos) << text;
  EXPECT_NE(text.find("dxgi format = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Media::ImageBuffer::getDefaultPitchSize"), std::string::npos) << text;
}

TEST(ImageBuffer, CreateAllocatesAlignedRowsAndReusesTheBlock) {
  auto image = Media::createImageBuffer(87, 3, 5);
  EXPECT_EQ(image->pitch, 32u);
  EXPECT_EQ(image->pixels.size(), 160u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->data()) % 32, 0u);
  const std::uint8_t* block = image->data();
  image->create(2, 2, 0);
  EXPECT_EQ(image->data(), block);
  EXPECT_EQ(image->pixels.size(), 64u);
  image->create(3, 3, 100);  // an explicit pitch is kept
  EXPECT_EQ(image->pitch, 100u);
  EXPECT_EQ(image->pixels.size(), 300u);
}

TEST(ImageBuffer, SizesPast32BitsFailAsOutOfMemory) {
  ImageBuffer image;
  image.format = 10;
  const std::string text = TestSupport::exceptionText([&] { image.create(16384, 65536, 0); });
  EXPECT_NE(text.find("System::AlignedBuffer::allocMemory"), std::string::npos) << text;
}

TEST(ImageBuffer, BitmapInfoHeaderFromFormat) {
  BitmapInfoHeader header;
  header.biXPelsPerMeter = 77;
  ImageBuffer::getBitmapInfoHeader(header, 88, 5, 2);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 2);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, 0u);
  EXPECT_EQ(header.biSizeImage, 32u);
  EXPECT_EQ(header.biXPelsPerMeter, 77);  // left as given

  ImageBuffer::getBitmapInfoHeader(header, 10, 3, 1);
  EXPECT_EQ(header.biBitCount, 64);
  EXPECT_EQ(std::memcmp(&header.biCompression, "HF64", 4), 0);
  ImageBuffer::getBitmapInfoHeader(header, 13, 3, 1);
  EXPECT_EQ(header.biBitCount, 48);
  EXPECT_EQ(header.biSizeImage, 20u);
  EXPECT_NE(TestSupport::exceptionText([&] { ImageBuffer::getBitmapInfoHeader(header, 28, 1, 1); })
                .find("Media::ImageBuffer::getBitmapInfoHeader"),
            std::string::npos);
}

// A DIB of the format's layout filled with counting bytes goes in and
// comes back unchanged (padding aside).
TEST(ImageBuffer, DibRoundTripsForEveryPair) {
  for (std::uint32_t format : {88u, 87u, 107u, 13u, 10u, 11u}) {
    for (std::uint32_t width : {5u, 8u, 16u, 37u}) {
      const std::uint32_t height = 3;
      auto image = Media::createImageBuffer(format, width, height);
      BitmapInfoHeader header;
      ImageBuffer::getBitmapInfoHeader(header, format, width, height);
      const std::size_t stride = header.biSizeImage / height;
      const std::size_t rowBytes = width * (header.biBitCount / 8);
      std::vector<std::uint8_t> dib(header.biSizeImage);
      std::iota(dib.begin(), dib.end(), std::uint8_t{1});
      for (std::uint32_t y = 0; y < height; ++y)
        std::fill(dib.begin() + y * stride + rowBytes, dib.begin() + (y + 1) * stride, 0);
      image->convertFrom(header, dib.data());
      std::vector<std::uint8_t> back(dib.size(), 0);
      image->convertTo(header, back.data());
      EXPECT_EQ(back, dib) << "format " << format << " width " << width;
    }
  }
}

TEST(ImageBuffer, BottomUpDibsPutTheirLastRowOnTop) {
  auto image = Media::createImageBuffer(88, 2, 2);
  BitmapInfoHeader header;
  ImageBuffer::getBitmapInfoHeader(header, 88, 2, 2);
  const std::uint8_t dib[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  image->convertFrom(header, dib);
  const std::uint8_t top[8] = {7, 8, 9, 0, 10, 11, 12, 0};
  EXPECT_EQ(std::memcmp(image->row(0), top, 8), 0);

  // YC48 keeps its row order and zeroes the fourth value.
  auto yc = Media::createImageBuffer(13, 1, 2);
  ImageBuffer::getBitmapInfoHeader(header, 13, 1, 2);
  const std::uint8_t ycDib[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  std::memset(yc->data(), 0xEE, yc->pixels.size());
  yc->convertFrom(header, ycDib);
  const std::uint8_t ycTop[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  EXPECT_EQ(std::memcmp(yc->row(0), ycTop, 8), 0);
}

TEST(ImageBuffer, MismatchedDibWarnsAndZeroesTheImage) {
  struct Case {
    std::uint32_t imageFormat, dibFormat, dibWidth;
  };
  for (const Case& c : {Case{88, 87, 4}, Case{87, 87, 5}}) {
    TestSupport::LogCapture log;
    auto image = Media::createImageBuffer(c.imageFormat, 4, 2);
    std::memset(image->data(), 0x5A, image->pixels.size());
    BitmapInfoHeader header;
    ImageBuffer::getBitmapInfoHeader(header, c.dibFormat, c.dibWidth, 2);
    std::vector<std::uint8_t> dib(header.biSizeImage, 0x11);
    image->convertFrom(header, dib.data());
    EXPECT_TRUE(std::all_of(image->data(), image->data() + image->pixels.size(), [](std::uint8_t b) { return b == 0; }));
    const auto warnings = log.ofType("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].tag, "Media::ImageBuffer::convertFrom");
    EXPECT_EQ(warnings[0].message, "can not convert DIB image data. bit=32 fcc=0000");
  }
}

TEST(ImageBuffer, Yuy2PackingTakesTheFirstPixelsChroma) {
  // Pixels (Y, U, V, x); width 3 leaves the last pair without partner.
  const std::uint8_t yuvx[2][16] = {{10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0, 99, 99, 99, 99},
                                    {40, 50, 60, 0, 41, 51, 61, 0, 42, 52, 62, 0, 99, 99, 99, 99}};
  ImageBuffer image;
  image.packYuy2FromYuvx(yuvx, 3, 2, 16);
  EXPECT_EQ(image.format, 107u);
  EXPECT_EQ(image.width, 3u);
  const std::uint8_t row0[8] = {10, 20, 11, 30, 12, 22, 12, 32};
  const std::uint8_t row1[8] = {40, 50, 41, 60, 42, 52, 42, 62};
  EXPECT_EQ(std::memcmp(image.row(0), row0, 8), 0);
  EXPECT_EQ(std::memcmp(image.row(1), row1, 8), 0);

  // Long rows (packed by groups of pixels) give the same bytes.
  for (std::uint32_t width : {13u, 16u, 40u}) {
    std::vector<std::uint8_t> source(width * 4 * 2);
    std::iota(source.begin(), source.end(), std::uint8_t{3});
    ImageBuffer packed;
    packed.packYuy2FromYuvx(source.data(), width, 2, width * 4);
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t p = 0; p < (width + 1) / 2; ++p) {
        const std::uint8_t* in = source.data() + y * width * 4 + p * 8;
        const std::uint8_t expected[4] = {in[0], in[1], 2 * p + 1 < width ? in[4] : in[0], in[2]};
        EXPECT_EQ(std::memcmp(packed.row(y) + p * 4, expected, 4), 0) << width << " " << p;
      }
    }
  }
}

TEST(ImageBuffer, ClipboardBitmapIsBottomUpBgr) {
  auto rgba = Media::createImageBuffer(28, 1, 2);
  const std::uint8_t pixels[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  std::memcpy(rgba->row(0), pixels[0], 4);
  std::memcpy(rgba->row(1), pixels[1], 4);
  const std::vector<std::uint8_t> bitmap = System::Clipboard::makeBitmap(*rgba);
  ASSERT_EQ(bitmap.size(), 40u + 8u);
  const std::uint8_t expected[8] = {7, 6, 5, 0, 3, 2, 1, 0};  // 24 bits, rows padded to 4
  EXPECT_EQ(std::memcmp(bitmap.data() + 40, expected, 8), 0);

  auto bgra = Media::createImageBuffer(87, 1, 1);
  std::memcpy(bgra->row(0), pixels[0], 4);
  const std::vector<std::uint8_t> full = System::Clipboard::makeBitmap(*bgra);
  ASSERT_EQ(full.size(), 44u);
  EXPECT_EQ(std::memcmp(full.data() + 40, pixels[0], 4), 0);
}

// The imaging service on real files.
class ImageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { System::acquire<Media::ImageService>(); }
  void TearDown() override { System::release<Media::ImageService>(); }
  Media::ImageService& service() { return *Media::ImageService::Get(); }
  TestSupport::TempDir dir;
};

TEST_F(ImageServiceTest, PngKeepsStraightAlpha) {
  // B, G, R, A source pixels.
  const std::uint8_t bgra[2][8] = {{0, 0, 255, 255, 255, 0, 0, 128}, {0, 255, 0, 0, 10, 20, 30, 40}};
  const auto path = wide(dir / "a.png");
  service().saveToFile(path, bgra, 2, 2, 8, Wic::PixelFormat::Bgra32, Wic::Container::Png);
  Media::ImageService::ImageInfo info;
  ASSERT_TRUE(service().canLoadFile(path, info));
  EXPECT_EQ(info.format, 28u);
  EXPECT_EQ(info.width, 2u);
  EXPECT_EQ(info.height, 2u);
  const auto image = service().loadFromFile(path);
  EXPECT_EQ(image->format, 28u);
  const std::uint8_t row0[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  const std::uint8_t row1[8] = {0, 255, 0, 0, 30, 20, 10, 40};
  EXPECT_EQ(std::memcmp(image->row(0), row0, 8), 0);
  EXPECT_EQ(std::memcmp(image->row(1), row1, 8), 0);
}

TEST_F(ImageServiceTest, JpegQualityReachesTheEncoder) {
  auto image = Media::createImageBuffer(87, 64, 64);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64 * 4; ++x) image->row(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x * y));
  const auto low = dir / "low.jpg";
  const auto high = dir / "high.jpg";
  image->saveToJpegFile(wide(low), 10);
  image->saveToJpegFile(wide(high), 95);
  EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(high));
  const auto loaded = service().loadFromFile(wide(high));
  EXPECT_EQ(loaded->width, 64u);
  EXPECT_EQ(loaded->row(0)[3], 255);  // opaque
}

TEST_F(ImageServiceTest, AnimatedGifLoadsItsFirstFrame) {
  const std::uint8_t gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0x81, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04,
                              0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00,
                              0x00, 0x02, 0x02, 0x0c, 0x55, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00,
                              0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x1c, 0x57,
                              0x00, 0x3b};
  const auto path = dir / "anim.gif";
  TestSupport::writeFile(path, std::string(reinterpret_cast<const char*>(gif), sizeof(gif)));
  const auto image = service().loadFromFile(wide(path));
  ASSERT_EQ(image->width, 2u);
  const std::uint8_t pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};  // red, green
  EXPECT_EQ(std::memcmp(image->row(0), pixels, 8), 0);
}

TEST_F(ImageServiceTest, BadFilesThrowTheNamedCall) {
  const std::uint8_t bgra[16] = {};
  const auto good = dir / "good.png";
  service().saveToFile(wide(good), bgra, 2, 2, 8, Wic::PixelFormat::Bgra32, Wic::Container::Png);
  const std::string bytes = TestSupport::readFile(good);
  TestSupport::writeFile(dir / "truncated.png", bytes.substr(0, bytes.size() / 2));
  TestSupport::writeFile(dir / "garbage.png", "not an image at all");
  struct Case {
    const char* file;
    const char* call;
  };
  for (const Case& c : {Case{"truncated.png", "HRESULT: 0x88982F60"},
                        Case{"garbage.png", "factory->CreateDecoderFromFilename"},
                        Case{"missing.png", "factory->CreateDecoderFromFilename"}}) {
    const std::string text = TestSupport::exceptionText([&] { service().loadFromFile(wide(dir / c.file)); });
    EXPECT_NE(text.find(c.call), std::string::npos) << c.file << ": " << text;
    EXPECT_NE(text.find("Media::ImageService::loadFromFile"), std::string::npos) << text;
  }
  Media::ImageService::ImageInfo info;
  EXPECT_NE(TestSupport::exceptionText([&] { service().canLoadFile(wide(dir / "garbage.png"), info); })
                .find("Media::ImageService::canLoadFile"),
            std::string::npos);
}

TEST_F(ImageServiceTest, AFailedSaveKeepsThePreviousFileAndAFolderInTheWay) {
  const std::uint8_t pixels[16] = {};
  const auto path = dir / "x.png";
  TestSupport::writeFile(path, "old");
  const std::string text = TestSupport::exceptionText([&] {
    service().saveToFile(wide(path), pixels, 2, 2, 8, Wic::PixelFormat::DontCare, Wic::Container::Png);
  });
  EXPECT_NE(text.find("IWICFormatConverter can not convert."), std::string::npos) << text;
  EXPECT_EQ(TestSupport::readFile(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "nothing of the failed save stays";

  // A folder cannot be opened as a file; it stays.
  std::filesystem::create_directory(dir / "folder.png");
  const std::string open = TestSupport::exceptionText([&] {
    service().saveToFile(wide(dir / "folder.png"), pixels, 2, 2, 8, Wic::PixelFormat::Bgra32, Wic::Container::Png);
  });
  EXPECT_NE(open.find("stream->InitializeFromFilename"), std::string::npos) << open;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
}

// A side longer than the device takes is cut to it, right and bottom
// dropped; a picture of more pixels than the device's largest image is
// refused before a pixel is decoded.
TEST_F(ImageServiceTest, APictureLargerThanTheDeviceTakesIsCutOrRefusedBeforeDecoding) {
  std::vector<std::uint8_t> row(std::size_t{16385} * 4, 0x80);
  std::fill_n(row.begin() + 16383 * 4, 3, 0x10);  // the last column kept is darker
  const auto tooWide = dir / "wide.png";
  service().saveToFile(wide(tooWide), row.data(), 16385, 1, 16385 * 4, Wic::PixelFormat::Bgra32,
                       Wic::Container::Png);
  const auto cut = service().loadFromFile(wide(tooWide));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width, 16384u);
  EXPECT_EQ(cut->height, 1u);
  EXPECT_EQ(cut->data()[16383 * 4], 0x10);
  EXPECT_EQ(cut->data()[16382 * 4], 0x80);

  // A few bytes of PNG may claim a picture the device could never hold.
  const auto huge = dir / "huge.png";
  TestSupport::writeFile(huge, TestSupport::pngClaiming(16385, 16384));
  const std::string text = TestSupport::exceptionText([&] { service().loadFromFile(wide(huge)); });
  EXPECT_NE(text.find("decoder->GetFrame"), std::string::npos) << text;
  EXPECT_NE(text.find("HRESULT: 0x88982F05"), std::string::npos) << text;
  Media::ImageService::ImageInfo info;
  EXPECT_NE(TestSupport::exceptionText([&] { service().canLoadFile(wide(huge), info); }), "(no exception)");
}

TEST_F(ImageServiceTest, WorkerThreadsLoadAndSaveAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::uint8_t> pixels(16 * 16 * 4, static_cast<std::uint8_t>(t * 40));
      const auto path = wide(dir / ("t" + std::to_string(t) + ".png"));
      service().saveToFile(path, pixels.data(), 16, 16, 64, Wic::PixelFormat::Bgra32, Wic::Container::Png);
      if (service().loadFromFile(path)->row(15)[0] == t * 40) ++good;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 4);
}

}  // namespace

namespace {

TEST_F(ImageServiceTest, ResourcePngBecomesAPremultipliedBitmap) {
  const std::uint8_t bgra[8] = {0, 0, 255, 128, 255, 0, 0, 255};
  const auto path = dir / "icon.png";
  service().saveToFile(wide(path), bgra, 2, 1, 8, Wic::PixelFormat::Bgra32, Wic::Container::Png);
  static const std::string bytes = TestSupport::readFile(path);
  Platform::Resource::add(L"PNG", 4711, bytes.data(), bytes.size());
  std::shared_ptr<Platform::D2d::RenderTarget> target;
  ASSERT_EQ(Platform::D2d::RenderTarget::createOnNewBitmap(
                1, 1, {Platform::D2d::FORMAT_B8G8R8A8_UNORM, Platform::D2d::AlphaMode::Premultiplied}, &target),
            Platform::S_OK);
  const auto bitmap = service().loadFromResource(4711, *target);
  ASSERT_EQ(bitmap->getPixelSize().width, 2u);
  EXPECT_EQ(bitmap->getPixelFormat().alphaMode, Platform::D2d::AlphaMode::Premultiplied);
  Platform::D2d::MappedRect mapped;
  ASSERT_EQ(bitmap->map(&mapped), Platform::S_OK);
  EXPECT_EQ(mapped.bits[2], 128);  // red 255 at alpha 128
  EXPECT_EQ(mapped.bits[3], 128);

  // A CPU image as a bitmap of the target, its alpha mode as asked, row by
  // row from the image's pitch; an ignored alpha reads as opaque (the
  // preview's frames), a straight one as it was.
  auto rgba = Media::createImageBuffer(28, 3, 2);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t i = 0; i < 12; ++i) rgba->row(y)[i] = static_cast<std::uint8_t>(1 + y * 12 + i);
  for (const auto mode : {Platform::D2d::AlphaMode::Straight, Platform::D2d::AlphaMode::Ignore}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const auto held = rgba->createRenderTargetBitmap(*target, mode);
    const auto& made = held->createResource("Media::ComResource<struct ID2D1Bitmap>::createResource");
    EXPECT_EQ(made->getPixelFormat().format, 28u);
    EXPECT_EQ(made->getPixelFormat().alphaMode, mode);
    ASSERT_EQ(made->map(&mapped), Platform::S_OK);
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t i = 0; i < 12; ++i) {
        const bool alpha = i % 4 == 3;
        EXPECT_EQ(mapped.bits[y * mapped.pitch + i],
                  alpha && mode == Platform::D2d::AlphaMode::Ignore ? 255 : rgba->row(y)[i])
            << y << " " << i;
      }
    }
  }

  const std::string text = TestSupport::exceptionText([&] { service().loadFromResource(4712, *target); });
  EXPECT_NE(text.find("FindResource"), std::string::npos) << text;
  EXPECT_NE(text.find("Media::ImageService::loadFromResource"), std::string::npos) << text;
}

}  // namespace
TEST_F(ImageServiceTest, LargePhotosLoad) {
  // A 36-megapixel photo decodes to 145 MB, past the image library's own
  // default limit; anything a GPU image can hold must load.
  const auto path = dir / "photo.jpg";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x336699:s=7360x4912", "-frames:v", "1", path.string()});
  std::shared_ptr<Media::ImageBuffer> image;
  ASSERT_NO_THROW(image = service().loadFromFile(System::toWide(path.string())));
  EXPECT_EQ(image->width, 7360u);
  EXPECT_EQ(image->height, 4912u);
  const std::uint8_t* last = image->row(4911) + 7359 * 4;
  EXPECT_NEAR(last[0], 0x33, 3);
  EXPECT_NEAR(last[1], 0x66, 3);
  EXPECT_NEAR(last[2], 0x99, 3);
  EXPECT_EQ(last[3], 255);
}
