// The YUV colour tables (reading, entry choice, derived blocks) and the
// conversions between CPU images of every format and the working format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "media/resource_convert.h"
#include "media/yuv_format.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace MediaTesting {
namespace {

using Media::YUVformat;

// Tables read from a system.conf text.
class YuvTables : public ::testing::Test {
 protected:
  void load(const std::string& text) {
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "system.conf", text);
    System::IniFile conf;
    conf.loadFile((dir / "system.conf").wstring());
    YUVformat::InitializeColorTable(conf);
  }
  std::string loadError(const std::string& text) {
    return TestSupport::exceptionText([&] { load(text); });
  }
};

constexpr const char* kEncode = "[RGB2YUV]\n0=E,0,0.299,0.587,0.114,-0.169,-0.331,0.5,0.5,-0.419,-0.081\n";

TEST_F(YuvTables, ReadingStopsAtTheFirstMissingKeyAndLogsEachEntry) {
  TestSupport::LogCapture log;
  load(std::string("[YUV2RGB]\n0=A,0,1,0,1.402,1,-0.344,-0.714,1,1.772,0\n1=B,720,1,0,1,1,0,0,1,0,0\n"
                   "3=D,1080,1,0,0,0,1,0,0,0,1\n") +
       kEncode);
  ASSERT_EQ(YUVformat::yuvToRgb().entries.size(), 2u);
  EXPECT_EQ(YUVformat::yuvToRgb().entries[1].name, L"B");
  EXPECT_EQ(YUVformat::yuvToRgb().entries[1].threshold, 720);
  std::vector<std::string> lines;
  for (const auto& e : log.entries()) {
    if (e.tag == "Media::YUVformat::InitializeColorTable") lines.push_back(e.message);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"[YUV2RGB] 0: A", "[YUV2RGB] 1: B", "[RGB2YUV] 0: E"}));
}

TEST_F(YuvTables, MalformedOrMissingTablesFail) {
  const std::string eleven = "1,0,1,0,0,0,1,0,0,0";  // ten fields after the name
  for (const std::string& value : {std::string("A,") + "0,1,0,0,0,1,0,0,0", std::string("A,") + eleven + ",1"}) {
    SCOPED_TRACE(value);
    const std::string error = loadError("[YUV2RGB]\n0=" + value + "\n" + kEncode);
    EXPECT_EQ(error.rfind("yuv color setting invalid\n\n[Note]\n" + value + "\n\n[Place]\n"
                          "Media::YUVformat::ColorValues::ColorValues()",
                          0),
              0u)
        << error;
  }
  EXPECT_NE(loadError(std::string("[YUV2RGB]\n0=A,x,1,0,0,0,1,0,0,0,1\n") + kEncode).find("invalid format(int)"),
            std::string::npos);
  EXPECT_EQ(loadError("[YUV2RGB]\n0=A,0,1,0,0,0,1,0,0,0,1\n"),
            "no yuv color setting\n\n[Place]\nMedia::YUVformat::InitializeColorTable()");
  EXPECT_EQ(loadError(kEncode), "no yuv color setting\n\n[Place]\nMedia::YUVformat::InitializeColorTable()");
}

TEST_F(YuvTables, EntriesAreChosenByHeightNameAndNumber) {
  load("[YUV2RGB]\n0=SD,0,1,0,0,0,1,0,0,0,1\n1=HD,720,1,0,0,0,1,0,0,0,1\n"
       "[RGB2YUV]\n0=Low,720,1,0,0,0,1,0,0,0,1\n1=High,1080,1,0,0,0,1,0,0,0,1\n2=Same,1080,1,0,0,0,1,0,0,0,1\n");
  const auto& decode = YUVformat::yuvToRgb();
  EXPECT_EQ(YUVformat::selectByHeight(decode, 480), 0);
  EXPECT_EQ(YUVformat::selectByHeight(decode, 720), 1);
  EXPECT_EQ(YUVformat::selectByHeight(decode, 1080), 1);
  const auto& encode = YUVformat::rgbToYuv();
  EXPECT_EQ(YUVformat::selectByHeight(encode, 480), 0);  // entry 0 is the fallback
  EXPECT_EQ(YUVformat::selectByHeight(encode, 2160), 2);  // the later of equal thresholds
  EXPECT_EQ(YUVformat::findColorTableNumber(L""), 0);
  EXPECT_EQ(YUVformat::findColorTableNumber(L"high"), 0);
  EXPECT_EQ(YUVformat::findColorTableNumber(L"High"), 2);
  EXPECT_EQ(&YUVformat::choose(encode, 98, 480), &encode.entries[2]);
  EXPECT_EQ(&YUVformat::choose(encode, -1, 1080), &encode.entries[2]);
  EXPECT_EQ(&YUVformat::choose(decode, 0, 1080), &decode.entries[0]);
}

TEST_F(YuvTables, BlocksAreDerivedForTheWayShadersReadTheChannels) {
  load("[YUV2RGB]\n0=M,0,1,2,3,4,5,6,7,8,9\n[RGB2YUV]\n0=N,0,1,2,3,4,5,6,7,8,9\n");
  const YUVformat::Entry& d = YUVformat::yuvToRgb().entries[0];
  EXPECT_FLOAT_EQ(d.yc48.transform[1][2], static_cast<float>(6 * 32767.0 / 4096.0));
  // Full and limited take (U, Y, V) texels.
  EXPECT_EQ(d.full.transform[0][0], 2);
  EXPECT_EQ(d.full.transform[0][1], 1);
  EXPECT_EQ(d.full.transform[2][2], 9);
  EXPECT_FLOAT_EQ(d.limited.transform[1][0], static_cast<float>(5 * 255.0 / 224.0));
  EXPECT_FLOAT_EQ(d.limited.transform[1][1], static_cast<float>(4 * 255.0 / 219.0));
  EXPECT_EQ(d.limited.offset[0], -0.5019608f);
  EXPECT_EQ(d.limited.offset[1], -0.0627451f);
  EXPECT_EQ(d.full.offset[1], 0);
  for (const YUVformat::Block* b : {&d.yc48, &d.full, &d.limited}) {
    EXPECT_EQ(b->transform[3][3], 1);
    EXPECT_EQ(b->transform[0][3], 0);
    EXPECT_EQ(b->offset[3], 0);
  }
  const YUVformat::Entry& e = YUVformat::rgbToYuv().entries[0];
  EXPECT_FLOAT_EQ(e.yc48.transform[2][0], static_cast<float>(7 * 4096.0 / 32767.0));
  EXPECT_EQ(e.full.transform[0][1], 2);
  EXPECT_FLOAT_EQ(e.limited.transform[0][2], static_cast<float>(3 * 219.0 / 255.0));
  EXPECT_FLOAT_EQ(e.limited.transform[2][2], static_cast<float>(9 * 224.0 / 255.0));
  EXPECT_EQ(e.limited.offset[0], 0.0627451f);
  EXPECT_EQ(e.full.offset[2], 0.5019608f);
}

// ---- Conversions on the device, with the shipped tables ------------------

class YuvConversions : public MediaGpuTest {
 protected:
  static std::shared_ptr<Media::ImageBuffer> cpuImage(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                                      const std::vector<std::uint8_t>& rows) {
    auto made = Media::createImageBuffer(format, width, height);
    const std::size_t row = rows.size() / height;
    for (std::uint32_t y = 0; y < height; ++y) {
      std::memcpy(made->pixels.data() + y * made->pitch, rows.data() + y * row, row);
    }
    return made;
  }
  static std::vector<float> converted(const Media::ImageBuffer& source, Media::YuvOption option = {}) {
    Media::ResourceBuffer target;
    target.createFromImage(source, option);
    EXPECT_EQ(target.getFormat(), Gpu::FORMAT_R16G16B16A16_FLOAT);
    return pixels(*target.texture);
  }
};

void expectNear(const std::vector<float>& got, const std::vector<float>& expected, float tolerance) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "value " << i;
}

TEST_F(YuvConversions, RgbFormatsBecomePremultipliedWorkingImages) {
  // R8G8B8A8 (255, 0, 0, 128) and (64, 128, 255, 255).
  expectNear(converted(*cpuImage(28, 2, 1, {255, 0, 0, 128, 64, 128, 255, 255})),
             {0.502f, 0, 0, 0.502f, 0.251f, 0.502f, 1, 1}, 2e-3f);
  expectNear(converted(*cpuImage(87, 1, 1, {255, 128, 0, 64})), {0, 0.126f, 0.251f, 0.251f}, 2e-3f);
  expectNear(converted(*cpuImage(88, 1, 1, {255, 128, 0, 7})), {0, 0.502f, 1, 1}, 2e-3f);
  // 16-bit RGBA copies as it is; the working format uploads unchanged.
  expectNear(converted(*cpuImage(11, 1, 1, {0, 0, 0xff, 0xff, 0, 0x80, 0xff, 0x7f})), {0, 1, 0.5f, 0.5f}, 2e-3f);
  auto working = image(2, 1, {0.25f, -0.5f, 2, 1, 0, 0, 0, 0});
  Media::ImageBuffer half;
  Media::readTexture(*working->texture, half);
  EXPECT_EQ(converted(half), (std::vector<float>{0.25f, -0.5f, 2, 1, 0, 0, 0, 0}));
}

TEST_F(YuvConversions, Yuy2DecodesWithTheChosenRangeAndTable) {
  // Black, white and a colour pixel pair in limited range.
  const std::vector<std::uint8_t> limited = {16, 128, 235, 128, 81, 90, 81, 240};
  const auto colour = converted(*cpuImage(107, 4, 1, limited));
  expectNear(std::vector<float>(colour.begin(), colour.begin() + 8), {0, 0, 0, 1, 1, 1, 1, 1}, 4e-3f);
  // BT.601 (entry 1) of Y 81, Cb 90, Cr 240 in limited range: nearly pure red.
  const double y = (81 - 16) / 219.0, cb = (90 - 128) / 224.0, cr = (240 - 128) / 224.0;
  const std::vector<float> red = {static_cast<float>(y + 1.402 * cr), static_cast<float>(y - 0.344136 * cb - 0.714136 * cr),
                                  static_cast<float>(y + 1.772 * cb), 1};
  expectNear(std::vector<float>(colour.begin() + 8, colour.begin() + 12), red, 4e-3f);
  // Full range: Y 255 is white, 0 black.
  expectNear(converted(*cpuImage(107, 2, 1, {0, 128, 255, 128}), {1, 1}), {0, 0, 0, 1, 1, 1, 1, 1}, 4e-3f);
  // The table number chooses the matrix: BT.709 (entry 2) gives another red.
  const auto hd = converted(*cpuImage(107, 2, 1, {81, 90, 81, 240}), {2, 0});
  EXPECT_NEAR(hd[0], y + 1.5748 * cr, 4e-3);
  // A number past the table uses its last entry (BT.2020).
  const auto last = converted(*cpuImage(107, 2, 1, {81, 90, 81, 240}), {99, 0});
  EXPECT_NEAR(last[0], y + 1.4746 * cr, 4e-3);
}

TEST_F(YuvConversions, Yc48DecodesInUnitsOf4096) {
  // Y 4096 (white), then Y 2048 with Cr 1024: (0.5 + 1.402 / 4, ...).
  std::vector<std::uint8_t> rows(16, 0);
  const std::int16_t values[8] = {4096, 0, 0, 0, 2048, 0, 1024, 0};
  std::memcpy(rows.data(), values, 16);
  expectNear(converted(*cpuImage(13, 2, 1, rows)),
             {1, 1, 1, 1, 0.5f + 1.402f / 4, 0.5f - 0.714136f / 4, 0.5f, 1}, 4e-3f);
}

TEST_F(YuvConversions, UnsupportedPairsNameBothFormats) {
  Media::ResourceBuffer mask(2, 2, Gpu::FORMAT_A8_UNORM);
  const std::string toMask = TestSupport::exceptionText(
      [&] { Media::ResourceConvert().convert(*cpuImage(28, 2, 2, std::vector<std::uint8_t>(16)), mask, {}); });
  EXPECT_EQ(toMask,
            "unsupported convert format.\n\n[Note]\nDXGI format 28 -> 65\n\n[Place]\nMedia::ResourceConvert::convert()");
  Media::ImageBuffer floats;
  floats.format = 41;
  floats.create(2, 2, 32);
  Media::ResourceBuffer target;
  EXPECT_NE(TestSupport::exceptionText([&] { target.createFromImage(floats); }).find("DXGI format 41 -> 10"),
            std::string::npos);
  EXPECT_EQ(target.width, 2u);  // given the source's size before the failure

  Media::RenderBuffer frame;
  frame.format = Gpu::FORMAT_R16G16B16A16_FLOAT;
  frame.createTexture2D(2, 2);
  EXPECT_NE(TestSupport::exceptionText([&] { Media::ResourceConvert().convert(frame, 28); }).find("DXGI format 10 -> 28"),
            std::string::npos);
}

TEST_F(YuvConversions, FramesEncodeToYc48AndYuy2) {
  // White, red, blue, black, green (odd width).
  const std::vector<float> colours = {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1};
  Media::RenderBuffer frame;
  frame.format = Gpu::FORMAT_R16G16B16A16_FLOAT;
  frame.createTexture2D(5, 1);
  fill(*frame.texture, colours);
  const double m[3][3] = {{0.299, 0.587, 0.114}, {-0.168736, -0.331264, 0.5}, {0.5, -0.418688, -0.081312}};
  auto yuv = [&](int pixel, int row) {
    return m[row][0] * colours[pixel * 4] + m[row][1] * colours[pixel * 4 + 1] + m[row][2] * colours[pixel * 4 + 2];
  };

  const auto yc48 = frame.readImageAs(Gpu::FORMAT_R16G16B16A16_SNORM, false);
  ASSERT_EQ(yc48->format, Gpu::FORMAT_R16G16B16A16_SNORM);
  for (int p = 0; p < 5; ++p) {
    for (int row = 0; row < 3; ++row) {
      std::int16_t value;
      std::memcpy(&value, yc48->pixels.data() + p * 8 + row * 2, 2);
      EXPECT_NEAR(value, yuv(p, row) * 4096, 3) << "pixel " << p << " row " << row;
    }
  }

  for (int full : {0, 1}) {
    SCOPED_TRACE(full ? "full" : "limited");
    service().outputYUVColorRange = full;
    const auto packed = frame.readImageAs(107, false);
    service().outputYUVColorRange = 0;
    ASSERT_EQ(packed->format, 107u);
    ASSERT_EQ(packed->width, 5u);
    const std::uint8_t* b = packed->pixels.data();
    auto byte = [&](int pixel, int row) {
      const double scale = full ? 1.0 : row == 0 ? 219.0 / 255.0 : 224.0 / 255.0;
      const double offset = row == 0 ? (full ? 0 : 16.0 / 255.0) : 128.0 / 255.0;
      return std::clamp((yuv(pixel, row) * scale + offset) * 255, 0.0, 255.0);
    };
    // Pairs take the chroma of their first pixel; the last, lone pixel
    // repeats its luma.
    const int pairs[3][2] = {{0, 1}, {2, 3}, {4, 4}};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b[k * 4], byte(pairs[k][0], 0), 1) << k;
      EXPECT_NEAR(b[k * 4 + 1], byte(pairs[k][0], 1), 1) << k;
      EXPECT_NEAR(b[k * 4 + 2], byte(pairs[k][1], 0), 1) << k;
      EXPECT_NEAR(b[k * 4 + 3], byte(pairs[k][0], 2), 1) << k;
    }
  }

  // The output table by name: BT.709 gives red less luma.
  service().outputYUVColorSpace = L"BT.709";
  const auto hd = frame.readImageAs(Gpu::FORMAT_R16G16B16A16_SNORM, false);
  service().outputYUVColorSpace.clear();
  std::int16_t luma;
  std::memcpy(&luma, hd->pixels.data() + 8, 2);
  EXPECT_NEAR(luma, 0.2126 * 4096, 3);
}

}  // namespace
}  // namespace MediaTesting
