// The basic effects: what the placement filters leave in the render
// context, and the images that area expansion and invert make on the
// software device, against the formulas computed here per pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/transforms.h"
#include "media_fixture.h"

namespace {

using Pixel = std::array<float, 4>;

TEST(PlacementFiltersTest, AddAndMultiplyThePlacement) {
  Render::RenderObject context;
  context.ox = 1, context.rz = 5, context.alpha = 0.5f;
  Effect::BasicMove move, again;
  move.x.setValue(10, 0), move.y.setValue(-4, 0), move.z.setValue(2.5, 0);
  again.x.setValue(0.25, 0);
  Effect::BasicScale scale;
  scale.zoom.setValue(50, 0);
  scale.x.setValue(200, 0);
  Effect::BasicAlpha alpha;
  alpha.transparency.setValue(40, 0);
  Effect::BasicAngle angle;
  angle.x.setValue(30, 0), angle.z.setValue(-90, 0);

  auto image = std::make_unique<Media::ResourceBuffer>();
  const Media::ResourceBuffer* same = image.get();
  for (Effect::EffectBase* e : std::initializer_list<Effect::EffectBase*>{&move, &again, &scale, &alpha, &angle})
    image = e->filterVideo(context, std::move(image));
  EXPECT_EQ(image.get(), same);  // the image is not touched
  EXPECT_FLOAT_EQ(context.ox, 11.25f);  // two position filters add up
  EXPECT_FLOAT_EQ(context.oy, -4);
  EXPECT_FLOAT_EQ(context.oz, 2.5f);
  EXPECT_FLOAT_EQ(context.zoomX, 1);  // 50 % with X at 200 %
  EXPECT_FLOAT_EQ(context.zoomY, 0.5f);
  EXPECT_FLOAT_EQ(context.zoomZ, 0.5f);
  EXPECT_FLOAT_EQ(context.alpha, 0.3f);
  EXPECT_FLOAT_EQ(context.rx, 30);
  EXPECT_FLOAT_EQ(context.rz, -85);
}

class ImageFiltersTest : public MediaTesting::MediaGpuTest {
 protected:
  // w x h pixels of f(x, y).
  template <typename F>
  static std::unique_ptr<Media::ResourceBuffer> picture(std::uint32_t w, std::uint32_t h, F f) {
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const Pixel p = f(x, y);
        std::copy(p.begin(), p.end(), rgba.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
      }
    return image(w, h, rgba);
  }
  static Pixel at(const std::vector<float>& rgba, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  static void expectNear(const Pixel& a, const Pixel& b, float tolerance) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << "component " << k;
  }
  // Distinct premultiplied pixels.
  static Pixel sample(std::uint32_t x, std::uint32_t y) {
    const float a = 0.25f + 0.125f * ((x + y) % 6);
    return {a * (0.1f + 0.2f * x), a * (0.9f - 0.1f * y), a * 0.5f, a};
  }
};

TEST_F(ImageFiltersTest, ExpandAddsMarginsAroundThePictureAndKeepsTheCentre) {
  Render::RenderObject context;
  Effect::BasicExpand expand;
  auto source = picture(3, 2, sample);
  const Media::ResourceBuffer* same = source.get();
  auto result = expand.filterVideo(context, std::move(source));
  EXPECT_EQ(result.get(), same);  // all sides 0

  struct Case {
    double top, bottom, left, right;
    bool fill;
  };
  for (const Case& c : {Case{10, 0, 0, 0, false}, Case{1, 2, 2.5, 0.4, false}, Case{1, 0, 0, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.left << " " << c.right << " " << c.fill);
    Render::RenderObject ctx;
    expand.top.setValue(c.top, 0), expand.bottom.setValue(c.bottom, 0);
    expand.left.setValue(c.left, 0), expand.right.setValue(c.right, 0);
    expand.fill.value = c.fill;
    const auto t = static_cast<std::int32_t>(std::lround(c.top)), b = static_cast<std::int32_t>(std::lround(c.bottom));
    const auto l = static_cast<std::int32_t>(std::lround(c.left)), r = static_cast<std::int32_t>(std::lround(c.right));
    auto out = expand.filterVideo(ctx, picture(3, 2, sample));
    ASSERT_EQ(out->width, static_cast<std::uint32_t>(3 + l + r));
    ASSERT_EQ(out->height, static_cast<std::uint32_t>(2 + t + b));
    const auto rgba = pixels(*out->texture);
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(out->height); ++y)
      for (std::int32_t x = 0; x < static_cast<std::int32_t>(out->width); ++x) {
        const std::int32_t sx = x - l, sy = y - t;
        const bool inside = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
        Pixel expected{0, 0, 0, 0};
        if (inside || c.fill)
          expected = sample(static_cast<std::uint32_t>(std::clamp(sx, 0, 2)), static_cast<std::uint32_t>(std::clamp(sy, 0, 1)));
        SCOPED_TRACE(testing::Message() << x << "," << y);
        expectNear(at(rgba, out->width, x, y), expected, 1e-3f);
      }
    // The drawing centre stays where it was.
    EXPECT_FLOAT_EQ(ctx.cx, 0);
    EXPECT_FLOAT_EQ(ctx.cy, 0);
  }
}

// The luminance and hue inversion of one straight colour, as the filter
// defines it.
Pixel invertColour(const Pixel& premultiplied, bool luminance, bool hue) {
  const float a = premultiplied[3];
  if (a < 0.001f) return premultiplied;
  const float r = premultiplied[0] / a, g = premultiplied[1] / a, b = premultiplied[2] / a;
  float y = 0.299f * r + 0.587f * g + 0.114f * b;
  float cb = -0.169f * r - 0.331f * g + 0.5f * b;
  float cr = 0.5f * r - 0.419f * g - 0.081f * b;
  if (luminance) y = 1 - y;
  if (hue) cb = -cb, cr = -cr;
  return {(y + 1.402f * cr) * a, (y - 0.344f * cb - 0.714f * cr) * a, (y + 1.772f * cb) * a, a};
}

TEST_F(ImageFiltersTest, InvertMirrorsAndInvertsInItsOrder) {
  Render::RenderObject context;
  Effect::BasicInvert invert;
  invert.createResource();
  auto source = picture(3, 2, sample);
  const Media::ResourceBuffer* same = source.get();
  EXPECT_EQ(invert.filterVideo(context, std::move(source)).get(), same);  // every check off

  struct Case {
    bool vertical, horizontal, luminance, hue;
  };
  for (const Case& c : {Case{false, true, false, false}, Case{true, false, false, false},
                        Case{true, true, true, false}, Case{false, false, false, true},
                        Case{false, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.vertical << c.horizontal << c.luminance << c.hue);
    Effect::BasicInvert e;
    e.shareResource(invert);
    e.flipVertical.value = c.vertical, e.flipHorizontal.value = c.horizontal;
    e.invertLuminance.value = c.luminance, e.invertHue.value = c.hue;
    auto out = e.filterVideo(context, picture(3, 2, sample));
    ASSERT_EQ(out->width, 3u);
    ASSERT_EQ(out->height, 2u);
    const auto rgba = pixels(*out->texture);
    for (std::uint32_t y = 0; y < 2; ++y)
      for (std::uint32_t x = 0; x < 3; ++x) {
        const Pixel source = sample(c.horizontal ? 2 - x : x, c.vertical ? 1 - y : y);
        expectNear(at(rgba, 3, x, y), invertColour(source, c.luminance, c.hue), 2e-3f);
      }
  }
}

TEST_F(ImageFiltersTest, InvertedColoursKeepTheirMeaning) {
  Render::RenderObject context;
  Effect::BasicInvert invert;
  invert.createResource();
  // Mid grey stays grey under the luminance inversion; red and its
  // complement swap under the hue inversion at the same luminance; a
  // transparent pixel becomes opaque white under the alpha inversion.
  const auto one = [&](const Pixel& p, bool luminance, bool hue, bool alpha) {
    invert.invertLuminance.value = luminance, invert.invertHue.value = hue, invert.invertAlpha.value = alpha;
    auto out = invert.filterVideo(context, picture(1, 1, [&](std::uint32_t, std::uint32_t) { return p; }));
    return at(pixels(*out->texture), 1, 0, 0);
  };
  expectNear(one({0.5f, 0.5f, 0.5f, 1}, true, false, false), {0.5f, 0.5f, 0.5f, 1}, 2e-3f);
  const Pixel cyan = one({1, 0, 0, 1}, false, true, false);
  EXPECT_NEAR(0.299f * cyan[0] + 0.587f * cyan[1] + 0.114f * cyan[2], 0.299f, 3e-3f);
  EXPECT_NEAR(cyan[1], cyan[2], 3e-3f);
  EXPECT_GT(cyan[1], 0.5f);
  expectNear(one({0, 0, 0, 0}, false, false, true), {1, 1, 1, 1}, 1e-3f);
  // Straight colour kept, alpha 0.25 becomes 0.75.
  expectNear(one({0.2f, 0.1f, 0, 0.25f}, false, false, true), {0.6f, 0.3f, 0, 0.75f}, 2e-3f);
}

}  // namespace
