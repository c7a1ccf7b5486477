// The border and the drop shadow on the software device against CPU
// references: the cone-weighted band with its eased edge, the object over
// it, the shadow's blurred silhouette, the canvas it sits on and the
// drawing centre it moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/blur_filter.h"
#include "effects/border_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

// The band of the direct path with the object drawn over it.
Picture referenceBorder(const Picture& in, std::int32_t e, std::int32_t b, const Rgba4& colour) {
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
    Rgba4 out;
    for (int c = 0; c < 4; ++c) out[c] = o[c] + coverage * colour[c] * (1 - o[3]);
    return out;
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
  // The silhouette: alpha times the colour at half density, blurred with
  // range 2 (14 x 12), at (0, 4); the object at (8, 2).
  Picture silhouette = makePicture(10, 8, [&](std::int32_t x, std::int32_t y) {
    const float a = texelOf(picture, x, y)[3] * 0.5f;
    return Rgba4{a, 0, 0, a};
  });
  silhouette = boxPass(boxPass(silhouette, true, 1, -2, 2, 0), false, 1, -2, 2, 0);
  silhouette = boxPass(boxPass(silhouette, true, 1, -2, 2, 0), false, 1, -2, 2, 0);
  const Picture expected = makePicture(20, 16, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 s = texelOf(silhouette, x, y - 4), o = texelOf(picture, x - 8, y - 2);
    Rgba4 v;
    for (int k = 0; k < 4; ++k) v[k] = o[k] + s[k] * (1 - o[3]);
    return v;
  });
  expectPicture(out, expected, 3e-3f);
  EXPECT_FLOAT_EQ(context.cx, 3);
  EXPECT_FLOAT_EQ(context.cy, -2);

  // Drawn as an object of its own: the image comes back as it was.
  shadow->separate.value = true;
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(shadow->filterVideo(context_, std::move(image)).get(), original);
}

}  // namespace
}  // namespace EffectsTesting
