// Whole frames through "標準描画" and "基本出力": placement, opacity,
// footprint supersampling and every blend mode, each pixel compared with the
// CPU reference of the drawing formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "effects/builtin_effects.h"
#include "frame_fixture.h"
#include "reference.h"

namespace EffectsTesting {
namespace {

// Float16 storage and the device's 8-bit filter weights.
constexpr float kTolerance = 6e-3f;

// Smooth colours with alphas from 0.5 to 1 (premultiplied).
Picture gradient(std::int32_t w, std::int32_t h) {
  Picture p{w, h, {}};
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const float a = 0.5f + 0.5f * static_cast<float>(x + y) / static_cast<float>(w + h);
      p.rgba.insert(p.rgba.end(), {a * x / w, a * y / h, a * 0.25f, a});
    }
  return p;
}

Picture checkerboard(std::int32_t w, std::int32_t h) {
  Picture p{w, h, {}};
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const float v = (x + y) % 2 == 0 ? 1.0f : 0.0f;
      p.rgba.insert(p.rgba.end(), {v, v, v, 1});
    }
  return p;
}

// Every pixel of the frame against the reference over a transparent
// frame; returns a description of the first mismatches.
std::string compare(const Picture& frame, const Picture& image, const Placement& placement, float alpha,
                    std::int32_t maxGrid = 16) {
  std::ostringstream faults;
  int count = 0, inside = 0;
  for (std::int32_t y = 0; y < frame.height; ++y)
    for (std::int32_t x = 0; x < frame.width; ++x) {
      const Sample s = sampleAt(image, placement, frame.width, frame.height, x, y, maxGrid);
      if (s.where == Sample::kEdge) continue;
      inside += s.where == Sample::kInside;
      const float* got = frame.at(x, y);
      for (int k = 0; k < 4; ++k) {
        const float want = s.value[k] * alpha;
        if (std::fabs(got[k] - want) > kTolerance && count++ < 5)
          faults << "(" << x << "," << y << ")[" << k << "] " << got[k] << " != " << want << "\n";
      }
    }
  if (inside == 0) faults << "nothing inside the image\n";
  if (count > 5) faults << count << " mismatches\n";
  return faults.str();
}

class StandardDrawingTest : public FrameTest {};

TEST_F(StandardDrawingTest, PlacesTheImageAsItsItemsSay) {
  struct Case {
    const char* label;
    double x, y, cx, cy, rotation, zoom, aspect, transparency;
    Placement placement;
    float alpha;
  };
  const Case cases[] = {
      // At z = 0 without rotation and at 100 % the image covers its own
      // pixels, centred at its position.
      {"one to one", 0, 0, 0, 0, 0, 100, 0, 0, {}, 1},
      {"moved by fractions", 7.25, -5.5, 0, 0, 0, 100, 0, 0, {7.25f, -5.5f}, 1},
      {"centre, rotation, scale, opacity", 4, 3, 3, -2, 30, 150, 0, 40, {4, 3, 3, -2, 30, 1.5f, 1.5f}, 0.6f},
      {"aspect halves the width", 0, 0, 0, 0, 0, 200, 50, 0, {0, 0, 0, 0, 0, 1, 2}, 1},
      {"negative aspect halves the height", -3, 2, 0, 0, -45, 200, -50, 0, {-3, 2, 0, 0, -45, 2, 1}, 1},
  };
  const Picture image = gradient(16, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetScene(64, 48);
    auto object = addPicture(image, 0);
    Effect::EffectBase& output = *object->effects.at(1);
    ASSERT_EQ(std::wstring(output.name), Effect::VideoOutput::kName);
    setNumber(output, L"X", c.x);
    setNumber(output, L"Y", c.y);
    setNumber(output, L"中心X", c.cx);
    setNumber(output, L"中心Y", c.cy);
    setNumber(output, L"Z軸回転", c.rotation);
    setNumber(output, L"拡大率", c.zoom);
    setNumber(output, L"縦横比", c.aspect);
    setNumber(output, L"透明度", c.transparency);
    EXPECT_EQ(compare(render(), image, c.placement, c.alpha), "");
  }
}

TEST_F(StandardDrawingTest, SupersamplesFootprintsFromOnePointZeroFiveTexelsUpToSixteenBySixteen) {
  const Picture image = checkerboard(64, 64);
  // 1.04 texels: one sample; 1.06: a 2 x 2 grid; 40 texels: capped at 16.
  for (const double zoom : {100 / 1.04, 100 / 1.06, 100 / 3.3, 100 / 40.0}) {
    SCOPED_TRACE(zoom);
    resetScene(48, 48);
    auto object = addPicture(image, 0);
    setNumber(*object->effects.at(1), L"拡大率", zoom);
    setNumber(*object->effects.at(1), L"Z軸回転", 10);
    const float s = static_cast<float>(std::round(zoom * 1000) / 100000);  // the item keeps 0.001 %
    const Placement placement{0, 0, 0, 0, 10, s, s};
    const Picture frame = render();
    EXPECT_EQ(compare(frame, image, placement, 1), "");
  }
  // The cap matters: without it the 40-texel grid would be 21 x 21.
  resetScene(48, 48);
  Picture lines{64, 64, std::vector<float>(64 * 64 * 4, 0)};
  for (std::int32_t y = 0; y < 64; ++y) std::fill_n(lines.at(31, y), 4, 1.0f);
  auto object = addPicture(lines, 0);
  setNumber(*object->effects.at(1), L"拡大率", 2.5);
  const Placement small{0, 0, 0, 0, 0, 0.025f, 0.025f};
  const Picture frame = render();
  EXPECT_EQ(compare(frame, lines, small, 1), "");
  EXPECT_NE(compare(frame, lines, small, 1, 64), "");
}

TEST_F(StandardDrawingTest, BlendModesComposeOverTheFrame) {
  // The destination: colours with alphas from 0.5 to 1, then the source on
  // top at a whole-pixel position; its corner texels are transparent or
  // nearly so.
  const Picture background = gradient(32, 24);
  Picture source{16, 12, {}};
  for (std::int32_t y = 0; y < 12; ++y)
    for (std::int32_t x = 0; x < 16; ++x) {
      const float a = x == 0 ? 0.0f : x == 1 ? 0.0005f : 0.3f + 0.7f * y / 11;
      source.rgba.insert(source.rgba.end(), {a * (1 - x / 16.0f), a * y / 12.0f, a * 0.6f, a});
    }
  for (const std::int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23}) {
    SCOPED_TRACE(mode);
    resetScene(32, 24);
    addPicture(background, 0);
    auto object = addPicture(source, 1);
    setNumber(*object->effects.at(1), L"X", 4);
    setNumber(*object->effects.at(1), L"Y", -2);
    setNumber(*object->effects.at(1), L"透明度", 25);
    // The select list offers 0 to 12; a script may set the alpha modes,
    // which drawing into the frame draws as "通常".
    setSelect(*object->effects.at(1), L"合成モード", mode);
    const Picture frame = render();
    int faults = 0;
    for (std::int32_t y = 0; y < 24; ++y)
      for (std::int32_t x = 0; x < 32; ++x) {
        const float* d = background.at(x, y);
        const std::int32_t sx = x - 12, sy = y - 4;  // the source's texel
        Rgba want{d[0], d[1], d[2], d[3]};
        if (sx >= 0 && sx < 16 && sy >= 0 && sy < 12) {
          const float* s = source.at(sx, sy);
          want = blendOver(mode, {s[0], s[1], s[2], s[3]}, want, 0.75f);
        }
        for (int k = 0; k < 4; ++k)
          if (std::fabs(frame.at(x, y)[k] - want[k]) > kTolerance && faults++ < 5)
            ADD_FAILURE() << "(" << x << "," << y << ")[" << k << "] " << frame.at(x, y)[k] << " != " << want[k];
      }
  }
}

TEST_F(StandardDrawingTest, RotationAboutYShowsPerspectiveAroundTheObjectsPosition) {
  // A 200-pixel wide image turned 60 degrees about y: its right half comes
  // nearer the eye 1024 pixels away and looks wider than the left.
  for (const float x : {0.0f, 60.0f}) {
    SCOPED_TRACE(x);
    resetScene(320, 32);
    auto object = addPicture(solidPicture(200, 8, {1, 1, 1, 1}), 0);
    setNumber(*object->effects.at(1), L"X", x);
    setNumber(*object->effects.at(1), L"Y軸回転", 60);
    const Picture frame = render();
    int left = 0, right = 0;
    const auto centre = static_cast<std::int32_t>(160 + x);
    for (std::int32_t i = 0; i < 320; ++i)
      if (frame.at(i, 16)[3] > 0.5f) (i < centre ? left : right)++;
    // 50 x 1024 / (1024 -+ 86.6) pixels on either side of the position.
    EXPECT_NEAR(left, 46.1, 1.5);
    EXPECT_NEAR(right, 54.6, 1.5);
  }
}

TEST_F(StandardDrawingTest, BasicOutputPlacesWholePixels) {
  const Picture image = gradient(8, 6);
  resetScene(32, 24);
  auto object = addPicture(image, 0, Effect::SimpleOutput::kName);
  Effect::EffectBase& output = *object->effects.at(1);
  setNumber(output, L"X", 10.4);
  setNumber(output, L"Y", -3.6);
  setNumber(output, L"透明度", 50);
  Picture frame = render();
  // (32 - 8) / 2 + 10 and (24 - 6) / 2 - 4.
  for (std::int32_t y = 0; y < 24; ++y)
    for (std::int32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 22 && x < 30 && y >= 5 && y < 11;
      for (int k = 0; k < 4; ++k) {
        const float want = inside ? image.at(x - 22, y - 5)[k] * 0.5f : 0.0f;
        ASSERT_NEAR(frame.at(x, y)[k], want, 2e-3f) << x << "," << y;
      }
    }

  // A blend mode on the plain copy reads the frame below.
  resetScene(32, 24);
  const Picture background = gradient(32, 24);
  addPicture(background, 0, Effect::SimpleOutput::kName);
  object = addPicture(image, 1, Effect::SimpleOutput::kName);
  setNumber(*object->effects.at(1), L"X", -5.5);  // rounds away from zero
  setSelect(*object->effects.at(1), L"合成モード", 3);
  frame = render();
  for (std::int32_t y = 0; y < 24; ++y)
    for (std::int32_t x = 0; x < 32; ++x) {
      const float* d = background.at(x, y);
      Rgba want{d[0], d[1], d[2], d[3]};
      if (x >= 6 && x < 14 && y >= 9 && y < 15) {
        const float* s = image.at(x - 6, y - 9);
        want = blendOver(3, {s[0], s[1], s[2], s[3]}, want, 1);
      }
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(frame.at(x, y)[k], want[k], kTolerance) << x << "," << y;
    }

  // At 50 % it draws through the general path, at its rounded position.
  resetScene(32, 24);
  object = addPicture(image, 0, Effect::SimpleOutput::kName);
  setNumber(*object->effects.at(1), L"X", 10.4);
  setNumber(*object->effects.at(1), L"拡大率", 50);
  EXPECT_EQ(compare(render(), image, {10, 0, 0, 0, 0, 0.5f, 0.5f}, 1), "");
}

// A filter that samples without interpolation must not leave its sampler
// for the objects drawn after it: their edges stay bilinear.
TEST_F(StandardDrawingTest, AFiltersSamplerDoesNotCarryOverToTheNextObject) {
  const Picture image = gradient(4, 4);
  resetScene(64, 24);
  setNumber(*addPicture(image, 0)->effects.at(1), L"X", -24);
  auto filtered = addPicture(image, 1);
  setNumber(*filtered->effects.at(1), L"X", -8);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    auto resize = Effect::EffectService::Get()->createEffect(Effect::ResizeFilter::kName);
    setNumber(*resize, L"拡大率", 50);
    dynamic_cast<Effect::ResizeFilter&>(*resize).nearest.value = true;
    filtered->effects.push_back(resize);
  }
  auto next = addPicture(image, 2);
  setNumber(*next->effects.at(1), L"X", 16);
  setNumber(*next->effects.at(1), L"拡大率", 400);
  const Picture frame = render();
  // The right half holds the last object alone.
  Picture right{32, 24, {}};
  for (std::int32_t y = 0; y < 24; ++y) right.rgba.insert(right.rgba.end(), frame.at(32, y), frame.at(32, y) + 32 * 4);
  EXPECT_EQ(compare(right, image, {0, 0, 0, 0, 0, 4, 4}, 1), "");
}

}  // namespace
}  // namespace EffectsTesting
