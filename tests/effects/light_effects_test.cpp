// The radial, directional and border blurs, glow, bloom and flash on the
// software device against CPU references of their formulas: output sizes
// and drawing centres, the streak bounds of the radial blur, the smear of
// rays and directional blur, and light added in the order the filters
// compose it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "cpu_path.h"
#include "effects/directional_blurs.h"
#include "effects/glow_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

using Radial = Effect::BlurFilter;

// The smear shaders: forward samples at p + i step, backward at
// p - i step ratio, weighted.
template <typename Weight>
Picture referenceSmear(const Picture& in, std::int32_t w, std::int32_t h, float ox, float oy, float sx, float sy,
                       float ratio, std::int32_t n, Weight weight) {
  return makePicture(w, h, [&](std::int32_t x, std::int32_t y) {
    const float px = static_cast<float>(x) + 0.5f + ox, py = static_cast<float>(y) + 0.5f + oy;
    const auto at = [&](float fx, float fy) {
      return texelOf(in, static_cast<std::int32_t>(std::floor(fx)), static_cast<std::int32_t>(std::floor(fy)));
    };
    Rgba4 sum{};
    float total = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const float wi = weight(i, n);
      const Rgba4 f = at(px + i * sx, py + i * sy);
      for (int k = 0; k < 4; ++k) sum[k] += wi * f[k];
      total += wi;
      if (i == 0) continue;
      const Rgba4 b = at(px - i * sx * ratio, py - i * sy * ratio);
      for (int k = 0; k < 4; ++k) sum[k] += wi * b[k];
      total += wi;
    }
    for (float& v : sum) v = total > 0 ? v / total : 0;
    return sum;
  });
}

float directionalWeight(std::int32_t i, std::int32_t n) { return 1 - static_cast<float>(i * i) / static_cast<float>(n * n); }
float rayWeight(std::int32_t i, std::int32_t n) {
  const float t = std::clamp(static_cast<float>(n - i) / static_cast<float>(n), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

TEST(RadialBoundsTest, TheStreaksReachAsFarAsTheRangeTakesThem) {
  struct Case {
    std::uint32_t w, h;
    float range, x, y;
    Radial::Bounds expected;
  };
  const Case cases[] = {
      {100, 100, 50, 0, 0, {-50, -50, 150, 150, 70}},
      {100, 100, 50, 25, 0, {-75, -50, 125, 150, 90}},
      {10, 10, 1, 0, 0, {0, 0, 10, 10, 10}},  // too short to grow: at least ten samples
      {100, 40, 80, 0, 0, {-200, -80, 300, 120, 107}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.range << " " << c.x);
    const Radial::Bounds b = Radial::radialBounds(c.w, c.h, c.range, c.x, c.y);
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.right, c.expected.right);
    EXPECT_EQ(b.bottom, c.expected.bottom);
    EXPECT_EQ(b.sampleNum, c.expected.sampleNum);
  }
}

class LightEffectsTest : public FilterTest {};

TEST_F(LightEffectsTest, RadialBlurGrowsMovesTheCentreAndStreaks) {
  auto radial = make<Effect::BlurFilter>();
  const Picture picture = onePixel(20, 16);
  // Range 0: an unchanged copy, wherever the centre is.
  radial->range.setValue(0, 0);
  radial->x.setValue(300, 0);
  auto same = upload(picture);
  auto copy = radial->filterVideo(context_, std::move(same));
  expectPicture(read(*copy), picture, 0);

  struct Case {
    float range, x, y;
    bool keep;
  };
  for (const Case& c : {Case{50, 0, 0, false}, Case{30, 5, -3, false}, Case{40, 4, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.x << " " << c.y << " " << c.keep);
    Render::RenderObject context;
    radial->range.setValue(c.range, 0);
    radial->x.setValue(c.x, 0);
    radial->y.setValue(c.y, 0);
    radial->fixedSize.value = c.keep;
    const Picture out = read(*radial->filterVideo(context, upload(picture)));
    const Radial::Bounds b = Radial::radialBounds(20, 16, c.range, c.x, c.y);
    const std::int32_t w = c.keep ? 20 : b.right - b.left, h = c.keep ? 16 : b.bottom - b.top;
    const float ox = c.keep ? 0 : static_cast<float>(b.left), oy = c.keep ? 0 : static_cast<float>(b.top);
    EXPECT_FLOAT_EQ(context.cx, c.keep ? 0 : -static_cast<float>(b.right + b.left - 20) * 0.5f);
    EXPECT_FLOAT_EQ(context.cy, c.keep ? 0 : -static_cast<float>(b.bottom + b.top - 16) * 0.5f);
    expectPicture(out, referenceRadial(picture, w, h, ox, oy, 10 + c.x, 8 + c.y, b.sampleNum,
                                       c.range * 0.01f / static_cast<float>(b.sampleNum)),
                  2e-3f);
  }
}

TEST_F(LightEffectsTest, DirectionalBlurSmearsAlongItsAngle) {
  auto directional = make<Effect::BlurDirectionFilter>();
  const Picture picture = onePixel(9, 7);
  struct Case {
    float range, angle;
    bool keep;
    std::int32_t growX, growY;
  };
  for (const Case& c : {Case{10, 0, false, 0, 20}, Case{10, 90, false, 20, 2}, Case{10, 45, false, 16, 16},
                        Case{4, 30, true, 0, 0}, Case{40, 200, false, 28, 76}}) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.angle << " " << c.keep);
    directional->range.setValue(c.range, 0);
    directional->angle.setValue(c.angle, 0);
    directional->fixedSize.value = c.keep;
    const Picture out = read(*directional->filterVideo(context_, upload(picture)));
    ASSERT_EQ(out.width, 9 + c.growX);
    ASSERT_EQ(out.height, 7 + c.growY);
    const float theta = c.angle * 0.017453292f;
    const std::int32_t n = std::max(5, static_cast<std::int32_t>(std::ceil(std::min(c.range, std::hypot(9.0f, 7.0f)))));
    expectPicture(out,
                  referenceSmear(picture, out.width, out.height, -c.growX * 0.5f, -c.growY * 0.5f,
                                 -std::sin(theta) * c.range / n, std::cos(theta) * c.range / n, 1, n,
                                 directionalWeight),
                  2e-3f);
  }
}

// The border blur's two forms.
Picture referenceEdgeFade(const Picture& in, std::int32_t rx, std::int32_t ry) {
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const auto fade = [](float d, std::int32_t r) {
      const float t = r > 0 ? std::clamp(d / static_cast<float>(r), 0.0f, 1.0f) : 1.0f;
      return 1 - t * t * (3 - 2 * t);
    };
    const float qx = x + 0.5f, qy = y + 0.5f;
    const float sx = fade(std::min(qx, in.width - qx), rx), sy = fade(std::min(qy, in.height - qy), ry);
    const float f = std::max(0.0f, 1 - std::sqrt(sx * sx + sy * sy));
    Rgba4 v = texelOf(in, x, y);
    for (float& c : v) c *= f;
    return v;
  });
}

Picture referenceAlphaBoundary(const Picture& in, std::int32_t rx, std::int32_t ry) {
  const Picture blurred = boxPass(boxPass(in, true, ry, -ry, 0, 0), false, rx, -rx, 0, 0);
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    Rgba4 v = texelOf(in, x, y);
    const float f = std::clamp(2 * blurred.at(x, y)[3] * v[3] - 1, 0.0f, 1.0f);
    for (float& c : v) c *= f;
    return v;
  });
}

TEST_F(LightEffectsTest, BorderBlurFadesTheEdgesOrTheTransparency) {
  auto border = make<Effect::BorderBlurFilter>();
  const Picture solid = solidPicture(12, 10, {0.5f, 0.25f, 1, 1});
  const Picture shape = marginRectangle(12, 10);
  struct Case {
    double range, aspect;
    bool alpha;
    std::int32_t rx, ry;
  };
  for (const Case& c : {Case{0, 0, false, 0, 0}, Case{4, 0, false, 4, 4}, Case{3, 100, false, 3, 0},
                        Case{5, -50, false, 2, 5}, Case{0, 0, true, 0, 0}, Case{2, 0, true, 2, 2},
                        Case{3, 40, true, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.aspect << " " << c.alpha);
    border->range.setValue(c.range, 0);
    border->aspect.setValue(c.aspect, 0);
    border->alphaBoundary.value = c.alpha;
    const Picture& in = c.alpha ? shape : solid;
    const Picture out = read(*border->filterVideo(context_, upload(in)));
    expectPicture(out, c.alpha ? referenceAlphaBoundary(in, c.rx, c.ry) : referenceEdgeFade(in, c.rx, c.ry), 2e-3f);
  }
}

// The bright part as the glow and bloom pull it out.
Picture referenceExtract(const Picture& in, float threshold, float ratio, float limit) {
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 c = texelOf(in, x, y);
    const float k = std::max(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2] - threshold, 0.0f) * ratio;
    return Rgba4{std::min(c[0] * k, limit), std::min(c[1] * k, limit), std::min(c[2] * k, limit), std::min(k, 1.0f)};
  });
}

// Adds the layer moved by (dx, dy) onto the canvas with blend entry 11
// (light) or 12 (alpha joined under).
void addLayer(Picture& canvas, const Picture& layer, std::int32_t dx, std::int32_t dy, int entry) {
  for (std::int32_t y = 0; y < canvas.height; ++y)
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      const Rgba4 s = texelOf(layer, x + dx, y + dy);
      float* d = canvas.at(x, y);
      const float da = d[3];
      for (int k = 0; k < 3; ++k) d[k] += s[k];
      d[3] = entry == 11 ? s[3] + da * (1 - s[3]) : s[3] * (1 - da) + da;
    }
}

TEST_F(LightEffectsTest, GlowAddsItsLightAndTheObject) {
  auto glow = make<Effect::GlowFilter>();
  const Picture picture = makePicture(8, 6, [](std::int32_t x, std::int32_t y) {
    return x == 3 && y == 2 ? Rgba4{1, 1, 1, 1} : Rgba4{0.2f, 0.1f, 0.1f, 0.5f};
  });
  glow->strength.setValue(2, 0);
  glow->threshold.setValue(50, 0);
  glow->blur.setValue(0, 0);
  // "通常" with "拡散" 0: two untouched copies of the light, then the object.
  glow->shape.value = 0;
  glow->spread.setValue(0, 0);
  const Picture light = referenceExtract(picture, 0.5f, 0.02f * 32 * 4, 0.02f * 32 * 4);
  Picture expected = solidPicture(8, 6, {0, 0, 0, 0});
  addLayer(expected, light, 0, 0, 11);
  addLayer(expected, light, 0, 0, 11);
  addLayer(expected, picture, 0, 0, 12);
  expectPicture(read(*glow->filterVideo(context_, upload(picture))), expected, 3e-3f);

  // "ライン" at 0°: one ray at 90°, along x; "光成分のみ" leaves the object out.
  glow->shape.value = 6;
  glow->spread.setValue(3, 0);
  glow->angle.setValue(0, 0);
  glow->ratio.setValue(50, 0);
  glow->lightOnly.value = true;
  const Picture rayLight = referenceExtract(picture, 0.5f, 0.02f * 32, 0.02f * 32);
  const float length = 0.5f * 3;
  const std::int32_t n = 5;
  const float theta = 90 * 0.017453292f;
  Picture rays = solidPicture(14, 12, {0, 0, 0, 0});
  addLayer(rays,
           referenceSmear(rayLight, 14, 12, -3, -3, -std::sin(theta) * length / n, std::cos(theta) * length / n, 1, n,
                          rayWeight),
           0, 0, 11);
  expectPicture(read(*glow->filterVideo(context_, upload(picture))), rays, 3e-3f);
}

// A glow ray: its length, the share of it drawn backwards, its angle.
struct Ray {
  float length, ratio, angle;
};

// The rays smeared from the light onto a transparent canvas of w x h,
// centred on it.
Picture referenceRays(const Picture& light, std::int32_t w, std::int32_t h, const std::vector<Ray>& rays) {
  Picture canvas = solidPicture(w, h, {0, 0, 0, 0});
  const float diagonal = std::hypot(static_cast<float>(light.width), static_cast<float>(light.height));
  for (const Ray& ray : rays) {
    if (ray.length <= 0) continue;
    const auto n = std::max(5, static_cast<std::int32_t>(std::ceil(std::min(diagonal, ray.length))));
    const float theta = ray.angle * 0.017453292f;
    addLayer(canvas,
             referenceSmear(light, w, h, (light.width - w) * 0.5f, (light.height - h) * 0.5f,
                            -std::sin(theta) * ray.length / n, std::cos(theta) * ray.length / n, ray.ratio, n,
                            rayWeight),
             0, 0, 11);
  }
  return canvas;
}

// One bright pixel on a dim translucent ground.
Picture glowPicture() {
  return makePicture(9, 7, [](std::int32_t x, std::int32_t y) {
    return x == 4 && y == 3 ? Rgba4{1, 1, 1, 1} : Rgba4{0.2f, 0.1f, 0.1f, 0.5f};
  });
}

// A faint light (gain 0.64, 2.56 for "通常") from luma above one half,
// unsoftened.
void faintGlow(Effect::GlowFilter& glow) {
  glow.strength.setValue(2, 0);
  glow.threshold.setValue(50, 0);
  glow.blur.setValue(0, 0);
}

// Rays whose length changes from draw to draw (a chain of glows, each
// widening the image) cost the device nothing that stays: drawn again with
// the same lengths by the device's shaders, the heap does not grow.
TEST_F(LightEffectsTest, RaysOfChangingLengthsLeaveNothingBehindOnTheDevice) {
  const ShadersOnly onTheDevice;
  context().resetPassCounts();
  auto glow = make<Effect::GlowFilter>();
  const Picture picture = makePicture(8, 6, [](std::int32_t x, std::int32_t y) {
    return x == 3 && y == 2 ? Rgba4{1, 1, 1, 1} : Rgba4{0.2f, 0.1f, 0.1f, 0.5f};
  });
  glow->shape.value = 6;  // "ライン": one ray
  glow->blur.setValue(0, 0);
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
  };
  const auto drawAll = [&] {
    for (int spread = 1; spread <= 24; ++spread) {
      glow->spread.setValue(spread * 2, 0);
      ASSERT_GT(read(*glow->filterVideo(context_, upload(picture))).width, 8);
    }
  };
  drawAll();
  const double before = heap();
  for (int round = 0; round < 3; ++round) drawAll();
  EXPECT_LT(heap() - before, 4.0 * (1 << 20));
  const Platform::Gpu::Context::PassCount drawn = context().passCounts()["glow_ray"];
  EXPECT_GE(drawn.device, 4u * 24) << "not every ray drawn on the device";
  EXPECT_EQ(drawn.host, 0u);
}

TEST_F(LightEffectsTest, GlowCrossesDrawTheRaysOfTheirShape) {
  auto glow = make<Effect::GlowFilter>();
  const Picture picture = glowPicture();
  faintGlow(*glow);
  glow->spread.setValue(4, 0);
  glow->lightOnly.value = true;
  const Picture light = referenceExtract(picture, 0.5f, 0.02f * 32, 0.02f * 32);
  struct Case {
    std::int32_t shape;
    float angle, ratio;
  };
  // Each shape's rays as (length, backward share, angle), g the spread,
  // j = g x ratio.
  for (const Case c : {Case{1, 10, 0.5f}, Case{1, 10, 0}, Case{2, 10, 0.5f}, Case{2, 30, 0}, Case{3, 10, 0.5f},
                       Case{4, 10, 0.5f}, Case{5, 10, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " angle " << c.angle << " ratio " << c.ratio);
    glow->shape.value = c.shape;
    glow->angle.setValue(c.angle, 0);
    glow->ratio.setValue(c.ratio * 100, 0);
    const float g = 4, i = c.ratio, j = i * g, k = c.angle;
    std::vector<Ray> rays;
    switch (c.shape) {
      case 1: rays = {{g, 1, k}, {j, 1, k + 90}}; break;
      case 2: rays = {{g, i, k}, {g, i, k + 120}, {g, i, k - 120}}; break;
      case 3: rays = {{g, 1, k}, {j, 1, k + 45}, {g, 1, k + 90}, {j, 1, k - 45}}; break;
      case 4: rays = {{g, i, k}, {g, i, k + 72}, {g, i, k + 144}, {g, i, k + 216}, {g, i, k + 288}}; break;
      default:
        rays = {{g, 1, k}, {j, 1, k + 30}, {g, 1, k + 60}, {j, 1, k + 90}, {g, 1, k + 120}, {j, 1, k + 150}};
    }
    expectPicture(read(*glow->filterVideo(context_, upload(picture))), referenceRays(light, 17, 15, rays), 3e-3f);
  }
}

TEST_F(LightEffectsTest, GlowTakesItsLightColourAndMayKeepItsSize) {
  auto glow = make<Effect::GlowFilter>();
  const Picture picture = glowPicture();
  faintGlow(*glow);
  // "光色" replaces the light's colour and keeps its strength.
  glow->shape.value = 0;
  glow->spread.setValue(0, 0);
  glow->lightColor.unset = false;
  glow->lightColor.red = 0, glow->lightColor.green = 128, glow->lightColor.blue = 255;
  Picture light = referenceExtract(picture, 0.5f, 0.02f * 32 * 4, 0.02f * 32 * 4);
  for (std::size_t p = 0; p < light.rgba.size(); p += 4) {
    const float a = light.rgba[p + 3];
    light.rgba[p] = 0, light.rgba[p + 1] = 128 / 255.0f * a, light.rgba[p + 2] = a;
  }
  Picture expected = solidPicture(9, 7, {0, 0, 0, 0});
  addLayer(expected, light, 0, 0, 11);
  addLayer(expected, light, 0, 0, 11);
  addLayer(expected, picture, 0, 0, 12);
  expectPicture(read(*glow->filterVideo(context_, upload(picture))), expected, 3e-3f);

  // "サイズ固定": the rays are cut at the image's own edges.
  glow->lightColor.unset = true;
  glow->shape.value = 1;
  glow->spread.setValue(4, 0);
  glow->angle.setValue(0, 0);
  glow->ratio.setValue(100, 0);
  glow->fixedSize.value = true;
  glow->lightOnly.value = true;
  const Picture rayLight = referenceExtract(picture, 0.5f, 0.02f * 32, 0.02f * 32);
  expectPicture(read(*glow->filterVideo(context_, upload(picture))),
                referenceRays(rayLight, 9, 7, {{4, 1, 0}, {4, 1, 90}}), 3e-3f);

  // The softening grows the canvas again, whether the size is kept or not.
  glow->blur.setValue(2, 0);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    glow->fixedSize.value = keep;
    const auto out = glow->filterVideo(context_, upload(picture));
    EXPECT_EQ(out->width, keep ? 9u + 4 : 9u + 8 + 4);
    EXPECT_EQ(out->height, keep ? 7u + 4 : 7u + 8 + 4);
  }
}

TEST_F(LightEffectsTest, BloomStacksFourBlursWhoseRadiiFollowTheSpeed) {
  auto bloom = make<Effect::BloomFilter>();
  const Picture picture = onePixel(10, 8);
  bloom->spread.setValue(10, 0);
  bloom->strength.setValue(200, 0);  // s = 4: ratio and limit 5
  bloom->threshold.setValue(50, 0);
  const Picture light = referenceExtract(picture, 0.5f, 5, 5);
  // "拡散速度" 0 halves the radii; 10 keeps 60 % of each; 60 makes them
  // grow, so the later layers outgrow the canvas and are cut.
  struct Case {
    double speed;
    std::array<std::int32_t, 4> radii;
  };
  for (const Case& c : {Case{0, {10, 5, 2, 1}}, Case{10, {10, 6, 3, 1}}, Case{60, {10, 11, 12, 13}}}) {
    SCOPED_TRACE(c.speed);
    bloom->spreadSpeed.setValue(c.speed, 0);
    Picture expected =
        makePicture(30, 28, [&](std::int32_t x, std::int32_t y) { return texelOf(picture, x - 10, y - 10); });
    for (std::int32_t r : c.radii) {
      const std::int32_t r1 = r - r / 2, r2 = r / 2;
      Picture b = light;
      for (std::int32_t pass : {r1, r2}) {
        if (pass == 0) continue;
        b = boxPass(b, true, pass, -2 * pass, 2 * pass, 0);
        b = boxPass(b, false, pass, -2 * pass, 2 * pass, 0);
      }
      addLayer(expected, b, (b.width - 30) / 2, (b.height - 28) / 2, 11);
    }
    expectPicture(read(*bloom->filterVideo(context_, upload(picture))), expected, 5e-3f);
  }
}

TEST_F(LightEffectsTest, FlashBurstsFromItsCentreInFrontBehindOrAlone) {
  auto flash = make<Effect::FlashFilter>();
  const Picture picture = marginRectangle(12, 10);
  const Radial::Bounds b = Radial::radialBounds(12, 10, 75, 2, 0);
  const std::int32_t w = b.right - b.left, h = b.bottom - b.top;
  const Picture burst = referenceRadial(picture, w, h, static_cast<float>(b.left), static_cast<float>(b.top), 8, 5,
                                        b.sampleNum, 0.75f / static_cast<float>(b.sampleNum));
  const float moved = -static_cast<float>(b.right + b.left - 12) * 0.5f;
  const std::int32_t dx = static_cast<std::int32_t>(std::lround((12 - w) * 0.5f - moved));
  const std::int32_t dy = static_cast<std::int32_t>(std::lround((10 - h) * 0.5f));
  flash->x.setValue(2, 0);
  flash->strength.setValue(50, 0);
  for (std::int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    flash->blend.value = mode;
    Render::RenderObject context;
    const Picture out = read(*flash->filterVideo(context, upload(picture)));
    EXPECT_FLOAT_EQ(context.cx, moved);
    Picture expected = burst;
    for (float& v : expected.rgba) v *= 0.5f;
    if (mode == 0) addLayer(expected, picture, dx, dy, 12);
    if (mode == 1)
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
          const Rgba4 s = texelOf(picture, x + dx, y + dy);
          for (int k = 0; k < 4; ++k) expected.at(x, y)[k] = s[k] + expected.at(x, y)[k] * (1 - s[3]);
        }
    expectPicture(out, expected, 3e-3f);
  }
}

}  // namespace
}  // namespace EffectsTesting
