// obj.pixeloption, obj.getpixel, obj.putpixel and obj.copypixel on the
// software device: reads through the snapshot, writes read back from the GPU.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "script_gpu_fixture.h"
#include "support/test_support.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;
using TestSupport::exceptionText;

class PixelTest : public ScriptGpuTest {};

// Two by two: opaque white, opaque black, transparent, and a half-covered
// colour.
std::unique_ptr<Media::ResourceBuffer> quadrants() {
  return ScriptGpuTest::pixelsOf(2, 2, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0.125f, 0.25f, 0.375f, 0.5f});
}

std::vector<double> numbers(const std::wstring& text) {
  std::vector<double> out;
  std::wstringstream in(text);
  for (std::wstring piece; std::getline(in, piece, L',');) out.push_back(std::stod(piece));
  return out;
}

TEST_P(PixelTest, ReadsGiveTheTypesAndClampThePosition) {
  object = quadrants();
  EXPECT_EQ(run("local w, h = obj.getpixel() mes(w .. 'x' .. h)"), L"2x2");
  EXPECT_EQ(run("local c, a = obj.getpixel(0, 0) mes(c .. ',' .. a)"), L"16777215,1");
  EXPECT_EQ(run("mes(table.concat({obj.getpixel(0, 0, 'rgb')}, ','))"), L"255,255,255,255");
  EXPECT_EQ(run("mes(table.concat({obj.getpixel(0, 0, 'yc')}, ','))"), L"4096,0,0,4096");
  EXPECT_EQ(run("mes(table.concat({obj.getpixel(1, 0, 'yc')}, ','))"), L"0,0,0,4096");
  EXPECT_EQ(run("local c, a = obj.getpixel(-5, 100000) mes(c .. ',' .. a)"), L"0,0") << "first column, last row";
  EXPECT_EQ(run("local c, a = obj.getpixel(1) mes(c .. ',' .. a)"), L"0,1") << "y defaults to 0";
  EXPECT_EQ(run("obj.pixeloption('type', 'rgb') mes(select('#', obj.getpixel(0, 0)))"), L"4");
  // Straight colour: the premultiplied (0.125, 0.25, 0.375) at alpha 0.5.
  const std::vector<double> rgb = numbers(run("mes(table.concat({obj.getpixel(1, 1, 'rgb')}, ','))"));
  ASSERT_EQ(rgb.size(), 4u);
  const double expected[4] = {63.75, 127.5, 191.25, 127.5};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rgb[i], expected[i], 1.0) << i;
}

TEST_P(PixelTest, WithoutAnObjectImageNothingIsReadOrWritten) {
  EXPECT_EQ(run("mes(select('#', obj.getpixel()) .. select('#', obj.putpixel()) .. select('#', obj.getpixel(0, 0)))"
                "obj.putpixel(0, 0, 0xffffff, 1)"),
            L"000");
  EXPECT_THAT(exceptionText([&] { run("obj.pixeloption('size', 1)"); }), HasSubstr("unsupported"));
  EXPECT_THAT(exceptionText([&] { runMovement("obj.pixeloption('get', 'frm') obj.getpixel(0, 0)", GetParam()); }),
              HasSubstr("not effect script."));
}

TEST_P(PixelTest, PutpixelBlendsAsTheBlendOptionSays) {
  // (0xff0000, alpha 0.5) over opaque white.
  const struct {
    const char* option;
    std::vector<float> expected;
  } cases[] = {
      {"", {0.5f, 0, 0, 0.5f}},                                  // no blend: replaced
      {"obj.pixeloption('blend', 0)", {1, 0.5f, 0.5f, 1}},        // over
      {"obj.pixeloption('blend', 1)", {1.5f, 1, 1, 1}},           // add, not clamped
      {"obj.pixeloption('blend', 2)", {0.5f, 1, 1, 1}},           // subtract
      {"obj.pixeloption('blend', 3)", {1, 0.5f, 0.5f, 1}},        // multiply
      {"obj.pixeloption('blend', 7)", {0.5f, 0, 0, 0.5f}},        // other modes replace
      {"obj.pixeloption('blend', 0) obj.pixeloption('blend')", {0.5f, 0, 0, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    object = solid(2, 1, {1, 1, 1, 1});
    run(std::string(c.option) + " obj.putpixel(0, 0, 0xff0000, 0.5)");
    expectPixel(pixelAt(*object->texture, 0, 0), c.expected);
    expectPixel(pixelAt(*object->texture, 1, 0), {1, 1, 1, 1});
  }
}

TEST_P(PixelTest, ReadsSeeTheSnapshotUntilTheGetOptionIsSetAgain) {
  object = solid(3, 1, {1, 1, 1, 1});
  EXPECT_EQ(run("local before = obj.getpixel(0, 0)"
                "obj.putpixel(0, 0, 0xff0000, 0.5)"
                "obj.putpixel(-1, 0, 0, 1) obj.putpixel(3, 0, 0, 1) obj.putpixel(0, 5, 0, 1)"
                "local stale = obj.getpixel(0, 0)"
                "obj.pixeloption('get', 'object')"
                "local fresh, alpha = obj.getpixel(0, 0)"
                "mes(before .. ',' .. stale .. ',' .. fresh .. ',' .. string.format('%.2f', alpha))"),
            L"16777215,16777215,16711680,0.50");
  expectPixel(pixelAt(*object->texture, 1, 0), {1, 1, 1, 1});
  expectPixel(pixelAt(*object->texture, 2, 0), {1, 1, 1, 1});
}

TEST_P(PixelTest, YcFormsConvertBothWaysAlike) {
  // Straight (0.2, 0.6, 0.9) read as yc, written back as yc beside it, and
  // both read as rgb.
  object = ScriptGpuTest::pixelsOf(2, 1, {0.2f, 0.6f, 0.9f, 1, 0, 0, 0, 1});
  const std::vector<double> values = numbers(run(
      "local y, cb, cr, a = obj.getpixel(0, 0, 'yc')"
      "obj.pixeloption('type', 'yc') obj.putpixel(1, 0, y, cb, cr, a)"
      "obj.pixeloption('get', 'object')"
      "local r0, g0, b0 = obj.getpixel(0, 0, 'rgb') local r1, g1, b1 = obj.getpixel(1, 0, 'rgb')"
      "mes(table.concat({r0, g0, b0, r1, g1, b1}, ','))"));
  ASSERT_EQ(values.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(values[i], values[i + 3], 1.0) << "channel " << i;
  // Blue from Cb alone: (2048 + 1.772 * 1024) / 16.0627 rounds to 240.
  object = solid(1, 1, {0, 0, 0, 1});
  run("obj.pixeloption('type', 'yc') obj.putpixel(0, 0, 2048, 1024, 0, 4096)");
  expectPixel(pixelAt(*object->texture, 0, 0), {128 / 255.0f, 106 / 255.0f, 240 / 255.0f, 1});
}

TEST_P(PixelTest, TheFrameIsReadWrittenAndCopiedLikeTheObject) {
  fillFrame({0, 0, 1, 1});
  object = solid(2, 2, {1, 0, 0, 1});
  EXPECT_EQ(run("obj.pixeloption('get', 'frm') obj.pixeloption('put', 'framebuffer')"
                "local w, h = obj.putpixel()"
                "obj.pixeloption('type', 'rgb') obj.putpixel(1, 1, 0, 255, 0, 255)"
                "obj.copypixel(2, 2, 1, 1)"
                "obj.pixeloption('get', 'object') obj.copypixel(3, 3, 0, 0)"
                "obj.pixeloption('put', 'object') obj.pixeloption('get', 'frm') obj.copypixel(1, 1, 5, 5)"
                "mes(w .. 'x' .. h)"),
            L"64x32");
  expectPixel(pixelAt(*frame.texture, 1, 1), {0, 1, 0, 1});
  expectPixel(pixelAt(*frame.texture, 2, 2), {0, 1, 0, 1});    // within the frame
  expectPixel(pixelAt(*frame.texture, 3, 3), {1, 0, 0, 1});    // from the object
  expectPixel(pixelAt(*object->texture, 1, 1), {0, 0, 1, 1});  // from the frame
  expectPixel(pixelAt(*object->texture, 0, 0), {1, 0, 0, 1});
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, PixelTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
