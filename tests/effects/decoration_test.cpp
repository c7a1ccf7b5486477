// The border and the drop shadow on the software device against CPU
// references: the cone-weighted band with its eased edge, the object over
// it, the shadow's blurred silhouette, the canvas it sits on and the
// drawing centre it moves. In whole frames with the real caches: a pattern
// file tiled over the band, and a shadow drawn as an object of its own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "cpu_path.h"
#include "edit/object.h"
#include "effects/blur_filter.h"
#include "effects/border_filters.h"
#include "effects/outputs.h"
#include "filter_fixture.h"
#include "input_fixture.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {
namespace {

// The band of the direct path with the object drawn over it; the band's
// colour is the pattern's texel, tiled from the top-left corner, when
// there is a pattern.
Picture referenceBorder(const Picture& in, std::int32_t e, std::int32_t b, const Rgba4& colour,
                        const Picture* pattern = nullptr) {
  const float limit = std::pow(1 + static_cast<float>(e * b) / 100, 2.0f);
  return makePicture(in.width + 2 * e, in.height + 2 * e, [&](std::int32_t x, std::int32_t y) {
    float s = 0;
    for (std::int32_t dy = -e; dy <= e; ++dy)
      for (std::int32_t dx = -e; dx < e; ++dx) {
        const float cone = 1 - std::min(std::sqrt(static_cast<float>(dx * dx + dy * dy)) / static_cast<float>(e), 1.0f);
        s += texelOf(in, x - e + dx, y - e + dy)[3] * cone;
      }
    const float k = std::clamp(s / limit, 0.0f, 1.0f), coverage = k * k * (3 - 2 * k);
    const Rgba4 o = texelOf(in, x - e, y - e);
    const Rgba4 band = pattern ? texelOf(*pattern, x % pattern->width, y % pattern->height) : colour;
    Rgba4 out;
    for (int c = 0; c < 4; ++c) out[c] = o[c] + coverage * band[c] * (1 - o[3]);
    return out;
  });
}

// The picture at (left, top) over its shadow at (left + dx, top + dy) on
// a w x h canvas: the silhouette in red at half density, blurred with
// range 2 (so 4 pixels wider and taller, its corner 2 pixels further out).
Picture overRedShadow(const Picture& picture, std::int32_t w, std::int32_t h, std::int32_t left, std::int32_t top,
                      std::int32_t dx, std::int32_t dy) {
  Picture silhouette = makePicture(picture.width, picture.height, [&](std::int32_t x, std::int32_t y) {
    const float a = texelOf(picture, x, y)[3] * 0.5f;
    return Rgba4{a, 0, 0, a};
  });
  silhouette = boxPass(boxPass(silhouette, true, 1, -2, 2, 0), false, 1, -2, 2, 0);
  silhouette = boxPass(boxPass(silhouette, true, 1, -2, 2, 0), false, 1, -2, 2, 0);
  return makePicture(w, h, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 s = texelOf(silhouette, x - left - dx + 2, y - top - dy + 2), o = texelOf(picture, x - left, y - top);
    Rgba4 v;
    for (int k = 0; k < 4; ++k) v[k] = o[k] + s[k] * (1 - o[3]);
    return v;
  });
}

class DecorationTest : public FilterTest {};

TEST_F(DecorationTest, TheBorderSurroundsTheShapeWithASoftBand) {
  auto border = make<Effect::BorderFilter>();
  const Picture picture = marginRectangle(9, 8);
  border->size.setValue(0, 0);
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(border->filterVideo(context_, std::move(image)).get(), original);

  struct Case {
    double size, blur;
    std::uint32_t rgb;
    Rgba4 colour;
  };
  for (const Case& c : {Case{3, 0, 0xffffff, {1, 1, 1, 1}}, Case{5, 100, 0xff8000, {1, 128 / 255.0f, 0, 1}},
                        Case{2.5, 40, 0x0000ff, {0, 0, 1, 1}}}) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.blur);
    border->size.setValue(c.size, 0);
    border->blur.setValue(c.blur, 0);
    border->color.red = static_cast<std::uint8_t>(c.rgb >> 16);
    border->color.green = static_cast<std::uint8_t>(c.rgb >> 8);
    border->color.blue = static_cast<std::uint8_t>(c.rgb);
    const auto e = static_cast<std::int32_t>(std::lround(c.size));
    const Picture out = read(*border->filterVideo(context_, upload(picture)));
    expectPicture(out, referenceBorder(picture, e, static_cast<std::int32_t>(c.blur), c.colour), 3e-3f);
  }
}

TEST_F(DecorationTest, AWideBorderIsSampledAndStillSurroundsTheShape) {
  auto border = make<Effect::BorderFilter>();
  border->size.setValue(41, 0);  // past the direct limit: t = 2, n = 21
  border->blur.setValue(0, 0);
  const Picture picture = solidPicture(6, 4, {0.25f, 0.5f, 0.75f, 1});
  const Picture out = read(*border->filterVideo(context_, upload(picture)));
  ASSERT_EQ(out.width, 6 + 82);
  ASSERT_EQ(out.height, 4 + 82);
  EXPECT_NEAR(out.at(41 - 3, 43)[3], 1, 1e-3);  // just beside the object: opaque band
  EXPECT_NEAR(out.at(0, 0)[3], 0, 1e-3);        // the far corner: nothing
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 6; ++x)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(out.at(41 + x, 41 + y)[k], picture.at(x, y)[k], 1e-3);
}

TEST_F(DecorationTest, APatternThatCannotBeHadLeavesTheBandInItsColour) {
  auto border = make<Effect::BorderFilter>();
  border->size.setValue(2, 0);
  border->blur.setValue(0, 0);
  border->pattern.path = L"/nonexistent/pattern.png";
  const Picture picture = marginRectangle(7, 7);
  const Picture out = read(*border->filterVideo(context_, upload(picture)));
  expectPicture(out, referenceBorder(picture, 2, 0, {1, 1, 1, 1}), 3e-3f);
}

// Borders whose width changes from draw to draw (a chain of them, each
// widening the image) cost the device nothing that stays: drawn again with
// the same widths by the device's shaders, the heap does not grow.
TEST_F(DecorationTest, BordersOfChangingWidthsLeaveNothingBehindOnTheDevice) {
  const ShadersOnly onTheDevice;
  context().resetPassCounts();
  auto border = make<Effect::BorderFilter>();
  const Picture picture = marginRectangle(9, 8);
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
  };
  const auto drawAll = [&] {
    for (int size = 1; size <= 24; ++size) {
      border->size.setValue(size, 0);
      border->blur.setValue(size % 3 * 10, 0);  // the band's blur passes too
      ASSERT_EQ(read(*border->filterVideo(context_, upload(picture))).width, 9 + 2 * size);
    }
  };
  drawAll();
  const double before = heap();
  for (int round = 0; round < 3; ++round) drawAll();
  EXPECT_LT(heap() - before, 4.0 * (1 << 20));
  const Platform::Gpu::Context::PassCount drawn = context().passCounts()["border_direct_color"];
  EXPECT_EQ(drawn.device, 4u * 24) << "not every border drawn on the device";
  EXPECT_EQ(drawn.host, 0u);
}

TEST_F(DecorationTest, TheShadowSitsBehindTheObjectOnAGrownCanvas) {
  auto shadow = make<Effect::DropShadowFilter>();
  const Picture picture = marginRectangle(10, 8);
  shadow->x.setValue(-6, 0);
  shadow->y.setValue(4, 0);
  shadow->spread.setValue(2, 0);
  shadow->density.setValue(50, 0);
  shadow->color.red = 255;
  Render::RenderObject context;
  const Picture out = read(*shadow->filterVideo(context, upload(picture)));
  // The shadow (14 x 12) at (0, 4); the object at (8, 2).
  expectPicture(out, overRedShadow(picture, 20, 16, 8, 2, -6, 4), 3e-3f);
  EXPECT_FLOAT_EQ(context.cx, 3);
  EXPECT_FLOAT_EQ(context.cy, -2);

  // Drawn as an object of its own: the image comes back as it was.
  shadow->separate.value = true;
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(shadow->filterVideo(context_, std::move(image)).get(), original);
}

using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kFrameEffects[] = {
    builtinRow<PictureInput>(),         builtinRow<Effect::VideoOutput>(),   builtinRow<Effect::BorderFilter>(),
    builtinRow<Effect::DropShadowFilter>(), builtinRow<Effect::BokashiFilter>(),
};
std::span<const Effect::BuiltinEffect> frameEffects() { return kFrameEffects; }

class DecorationFrameTest : public InputSceneTest {
 protected:
  DecorationFrameTest() : InputSceneTest(&frameEffects) {}

  // An object showing the picture through the filter.
  template <typename Filter>
  Filter& addWithFilter(const Picture& picture) {
    auto object = place(PictureInput::kName, 0, 0, 99);
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = picture;
    auto filter = Effect::EffectService::Get()->createEffect(Filter::kName);
    object->effects.push_back(filter);
    return dynamic_cast<Filter&>(*filter);
  }
  // Every pixel of the frame against the picture placed at (left, top)
  // over transparency.
  static void expectFrame(const Frame& frame, std::int32_t width, std::int32_t height, const Picture& expected,
                          std::int32_t left, std::int32_t top) {
    Picture shown{width, height, frame.rgba};
    expectPicture(shown, makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
                    return texelOf(expected, x - left, y - top);
                  }));
  }
  static void expectPicture(const Picture& actual, const Picture& expected) {
    int misses = 0;
    for (std::int32_t y = 0; y < expected.height; ++y)
      for (std::int32_t x = 0; x < expected.width; ++x)
        for (int c = 0; c < 4; ++c)
          if (std::fabs(actual.at(x, y)[c] - expected.at(x, y)[c]) > 3e-3f && ++misses <= 4)
            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << actual.at(x, y)[c]
                          << " expected " << expected.at(x, y)[c];
  }
};

TEST_F(DecorationFrameTest, ABorderPatternFileIsTiledOverTheBand) {
  TestSupport::TempDir dir;
  const auto file = dir.path() / "pattern.png";
  // 3 x 2 opaque texels: red 0, 100, 200 by column, green 0, 200 by row.
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=3x2:d=1,format=rgb24,geq=r='X*100':g='Y*200':b='50'",
                         "-frames:v", "1", file.string()});
  const Picture pattern = makePicture(3, 2, [](std::int32_t x, std::int32_t y) {
    return Rgba4{x * 100 / 255.0f, y * 200 / 255.0f, 50 / 255.0f, 1};
  });
  resetScene(16, 16);
  const Picture picture = marginRectangle(8, 8);
  auto& border = addWithFilter<Effect::BorderFilter>(picture);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    border.size.setValue(2, 0);
    border.blur.setValue(0, 0);
    border.pattern.path = file.wstring();
  }
  // The 12 x 12 image sits whole pixels from the frame's corner.
  expectFrame(shown(0), 16, 16, referenceBorder(picture, 2, 0, {}, &pattern), 2, 2);
}

TEST_F(DecorationFrameTest, ASeparateShadowIsDrawnAtItsOffsetUnderTheObject) {
  resetScene(32, 24);
  const Picture picture = marginRectangle(8, 6);
  auto& shadow = addWithFilter<Effect::DropShadowFilter>(picture);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    shadow.x.setValue(-5, 0);
    shadow.y.setValue(3, 0);
    shadow.spread.setValue(2, 0);
    shadow.density.setValue(50, 0);
    shadow.color.red = 255;
    shadow.separate.value = true;
  }
  // The object at (12, 9), its shadow centred 5 pixels left of and 3
  // below the object's centre.
  expectFrame(shown(0), 32, 24, overRedShadow(picture, 32, 24, 12, 9, -5, 3), 0, 0);
}

}  // namespace
}  // namespace EffectsTesting
