// The still-image readers: uncompressed BMP and TGA read here, the rest
// through the imaging service.
#include "media/image_service.h"
#include "plugin/image_reader.h"
#include "plugin_fixture.h"
#include "system/service.h"

namespace PluginTest {
namespace {

using Plugin::ImageFileReader;
using Plugin::InputFile;

class ImageReaderTest : public FileTest {
 protected:
  std::shared_ptr<InputFile> open(const std::string& name, const std::string& bytes) {
    return reader_.createInputFile(write(name, bytes), 0);
  }
  ImageFileReader reader_;
};

TEST_F(ImageReaderTest, BmpRowsArePaddedAndComeOutTopRowFirst) {
  const auto rows = patternRows(3, 2, 0, 3);  // 9-byte rows padded to 12
  const auto file = open("a.bmp", buildBmp(3, 2, 24, rows));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->flags, InputFile::kVideo);
  EXPECT_EQ(file->frameCount, 1);
  EXPECT_EQ(file->pixelFormat, Media::kImageBgrx8);
  const auto image = file->readVideo(0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(*image, x, y).substr(0, 3), rows[y].substr(x * 3, 3));
  }
  // Any frame index reads the one image.
  EXPECT_EQ(pixel(*file->readVideo(5), 2, 1), pixel(*image, 2, 1));
}

TEST_F(ImageReaderTest, ThirtyTwoBitBmpKeepsAlpha) {
  const auto rows = patternRows(2, 3, 1, 4);
  const auto bottomUp = open("b.bmp", buildBmp(2, 3, 32, rows));
  ASSERT_TRUE(bottomUp);
  EXPECT_EQ(bottomUp->pixelFormat, Media::kImageBgra8);
  EXPECT_EQ(pixel(*bottomUp->readVideo(0), 1, 0), rows[0].substr(4, 4));
}

TEST_F(ImageReaderTest, TopDownBmpComesOutTheRightWayUp) {
  // A negative height stores the top row first.
  for (int bytes : {3, 4}) {
    SCOPED_TRACE(bytes);
    const auto rows = patternRows(3, 3, 1, bytes);
    const auto file = open("c.bmp", buildBmp(3, 3, static_cast<std::uint16_t>(bytes * 8), rows, true));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->height, 3);
    const auto image = file->readVideo(0);
    ASSERT_TRUE(image);
    for (std::uint32_t y = 0; y < 3; ++y) {
      EXPECT_EQ(pixel(*image, 2, y), bytes == 3 ? bgrx(rows[y], 2) : rows[y].substr(8, 4)) << y;
    }
  }
}

TEST_F(ImageReaderTest, BmpFormatsOfOtherReadersAreDeclined) {
  const std::string good = buildBmp(2, 2, 24, patternRows(2, 2, 0, 3));
  std::string eightBit = good;
  eightBit[28] = 8;
  std::string rle = good;
  rle[30] = 1;
  std::string v5 = good;
  v5[14] = 124;
  std::string huge = good;
  huge.replace(18, 4, std::string("\x00\x00\x01\x00", 4));  // width 65536
  std::string zero = good;
  zero.replace(22, 4, std::string(4, '\0'));
  const std::pair<const char*, std::string> cases[] = {
      {"8-bit", eightBit}, {"RLE", rle},       {"version 5 header", v5},      {"huge", huge},
      {"zero height", zero}, {"short", good.substr(0, 40)}, {"not BM", "XX" + good.substr(2)}};
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(open("d.bmp", bytes)) << name;
}

TEST_F(ImageReaderTest, BmpWhosePixelsAreCutShortFailsTheRead) {
  const std::string good = buildBmp(4, 4, 24, patternRows(4, 4, 0, 3));
  const auto file = open("e.bmp", good.substr(0, good.size() - 10));
  ASSERT_TRUE(file);
  EXPECT_NE(TestSupport::exceptionText([&] { file->readVideo(0); }).find("System::File::readBlock"), std::string::npos);
}

TEST_F(ImageReaderTest, TgaRowOrderFollowsTheDescriptor) {
  const auto rows = patternRows(3, 2, 2, 3);
  const auto topFirst = open("a.tga", buildTga(3, 2, 24, 0x20, rows));
  ASSERT_TRUE(topFirst);
  EXPECT_EQ(topFirst->pixelFormat, Media::kImageBgrx8);
  const auto image = topFirst->readVideo(0);
  EXPECT_EQ(pixel(*image, 2, 0), bgrx(rows[0], 2));
  EXPECT_EQ(pixel(*image, 0, 1), bgrx(rows[1], 0));
  const auto bottomFirst = open("b.tga", buildTga(3, 2, 24, 0x00, rows, 2, "id text"));
  ASSERT_TRUE(bottomFirst);
  EXPECT_EQ(pixel(*bottomFirst->readVideo(0), 2, 0), bgrx(rows[1], 2));
}

TEST_F(ImageReaderTest, ThirtyTwoBitTgaKeepsAlpha) {
  const auto rows = patternRows(2, 2, 0, 4);
  const auto file = open("c.tga", buildTga(2, 2, 32, 0x28, rows));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->pixelFormat, Media::kImageBgra8);
  EXPECT_EQ(pixel(*file->readVideo(0), 1, 1), rows[1].substr(4, 4));
}

TEST_F(ImageReaderTest, TgaWithAColourMapSkipsIt) {
  const auto rows = patternRows(2, 1, 0, 3);
  std::string bytes = buildTga(2, 1, 24, 0x20, rows);
  // Colour map type 1, two entries of 24 bits before the pixels.
  bytes[1] = 1;
  bytes[5] = 2;
  bytes[7] = 24;
  bytes.insert(18, std::string(6, '\x55'));
  const auto file = open("d.tga", bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(pixel(*file->readVideo(0), 1, 0), bgrx(rows[0], 1));
}

TEST_F(ImageReaderTest, TgaKindsOtherThanUncompressedTrueColourAreDeclined) {
  const auto rows = patternRows(2, 2, 0, 3);
  const std::pair<const char*, std::string> cases[] = {
      {"right to left", buildTga(2, 2, 24, 0x10, rows)},
      {"run-length", buildTga(2, 2, 24, 0x00, rows, 10)},
      {"16-bit", buildTga(2, 2, 16, 0x00, rows)},
      {"zero width", buildTga(0, 2, 24, 0x00, rows)},
      {"short header", buildTga(2, 2, 24, 0x00, rows).substr(0, 17)},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(open("e.tga", bytes)) << name;
  const auto cut = open("f.tga", buildTga(2, 2, 24, 0x00, rows).substr(0, 24));
  ASSERT_TRUE(cut);
  EXPECT_NE(TestSupport::exceptionText([&] { cut->readVideo(0); }).find("System::File::readBlock"), std::string::npos);
}

TEST_F(ImageReaderTest, OtherExtensionsAreNotThisReaders) { EXPECT_FALSE(open("a.png", buildBmp(1, 1, 24, {"abc"}))); }

TEST_F(ImageReaderTest, ImagingServiceReadsWhatTheUncompressedReaderDeclines) {
  System::ServiceReference<Media::ImageService> images;
  Plugin::WindowsImageReader wic;
  const auto rows = patternRows(2, 2, 0, 3);
  std::string eightBitless = buildBmp(2, 2, 24, rows);
  const auto file = wic.createInputFile(write("g.bmp", eightBitless), 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->pixelFormat, Media::kImageRgba8);
  EXPECT_EQ(file->width, 2);
  const auto image = file->readVideo(0);
  ASSERT_TRUE(image);
  // R, G, B, A of the top-left pixel.
  const std::string p = pixel(*image, 0, 0);
  EXPECT_EQ(p[0], rows[0][2]);
  EXPECT_EQ(p[2], rows[0][0]);
  EXPECT_FALSE(wic.createInputFile(write("h.png", "not an image"), 0));
}

// A picture wider or taller than the largest image the device takes is cut
// to it, right and bottom dropped; one of more pixels than that image holds
// is refused before a pixel is decoded.
TEST_F(ImageReaderTest, APanoramaIsCutToTheLargestSideAndTooManyPixelsAreNeverDecoded) {
  System::ServiceReference<Media::ImageService> images;
  Plugin::WindowsImageReader wic;
  // Wider than the uncompressed reader takes, so the imaging service reads it.
  const auto rows = patternRows(20000, 60, 0, 3);
  const std::wstring panorama = write("panorama.bmp", buildBmp(20000, 60, 24, rows));
  EXPECT_FALSE(reader_.createInputFile(panorama, 0));
  const auto file = wic.createInputFile(panorama, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->width, 16384);
  EXPECT_EQ(file->height, 60);
  const auto image = file->readVideo(0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16384u);
  EXPECT_EQ(image->height, 60u);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{16383, 59}, std::pair{9000, 31}}) {
    SCOPED_TRACE(x);
    const std::string p = pixel(*image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const std::string& row = rows[static_cast<std::size_t>(y)];
    const std::string rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
    EXPECT_EQ(p.substr(0, 3), rgb);
  }

  // The header alone claims 20000 x 20000: no pixel follows.
  const std::wstring huge = write("huge.png", TestSupport::pngClaiming(20000, 20000));
  EXPECT_FALSE(wic.createInputFile(huge, 0));
  EXPECT_STREQ(wic.whyDeclined(huge), Plugin::kPictureTooLarge);
  EXPECT_EQ(wic.whyDeclined(panorama), nullptr);
}

}  // namespace
}  // namespace PluginTest
