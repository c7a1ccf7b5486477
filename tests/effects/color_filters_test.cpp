// The colour filters on the software device against CPU references of
// their formulas, and the extended colour rule by which colour items take
// the colours of the extended colour filters after their effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "edit/object.h"
#include "effect/neighbours.h"
#include "effects/color_filters.h"
#include "filter_fixture.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {
namespace {

// Opaque and translucent colours, one pixel below the alpha threshold
// that still carries colour.
Picture colours() {
  return makePicture(6, 4, [](std::int32_t x, std::int32_t y) {
    if (x == 5 && y == 3) return Rgba4{0.0004f, 0.0002f, 0, 0.0005f};
    const float a = y == 2 ? 0.5f : 1.0f;
    return Rgba4{0.15f * x * a, (0.9f - 0.2f * y) * a, (x + y) % 3 * 0.4f * a, a};
  });
}

Picture referenceCorrection(const Picture& in, float bright, float contrast, float hueDegrees, float luma, float chroma,
                            bool clampValues) {
  const float k = contrast / 100, b = (bright / 100 - 1.5f) * k + 0.5f, h = hueDegrees * 0.017453292f;
  const bool yuv = !(h == 0 && luma == 100 && chroma == 100);
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    Rgba4 c = texelOf(in, x, y);
    if (c[3] < 0.001f) return c;
    Rgb rgb{c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    if (yuv) {
      Rgb v = toYuv(rgb);
      const float u = v[1] * std::cos(h) - v[2] * std::sin(h), w = v[1] * std::sin(h) + v[2] * std::cos(h);
      rgb = fromYuv({v[0] * luma / 100, u * chroma / 100, w * chroma / 100});
    }
    Rgba4 o{rgb[0] * k + b, rgb[1] * k + b, rgb[2] * k + b, c[3]};
    if (clampValues)
      for (float& v : o) v = std::clamp(v, 0.0f, 1.0f);
    return Rgba4{o[0] * o[3], o[1] * o[3], o[2] * o[3], o[3]};
  });
}

using ColorFiltersTest = FilterTestOf<Effect::ColorFilter, Effect::MonochromeFilter, Effect::ColorShiftFilter,
                                      Effect::GradationFilter, Effect::ExpandedColorFilter>;

TEST_F(ColorFiltersTest, ColourCorrectionFollowsItsFormula) {
  auto filter = make<Effect::ColorFilter>();
  const Picture picture = colours();
  struct Case {
    float bright, contrast, hue, luma, chroma;
    bool clampValues;
  };
  for (const Case& c : {Case{100, 100, 0, 100, 100, true}, Case{100, 100, 0, 0, 0, true}, Case{200, 100, 0, 100, 100, false},
                        Case{70, 150, 90, 120, 60, true}, Case{130, 80, -200, 100, 140, false}}) {
    SCOPED_TRACE(testing::Message() << c.bright << " " << c.contrast << " " << c.hue << " " << c.luma << " " << c.chroma);
    filter->brightness.setValue(c.bright, 0), filter->contrast.setValue(c.contrast, 0), filter->hue.setValue(c.hue, 0);
    filter->luminance.setValue(c.luma, 0), filter->saturation.setValue(c.chroma, 0);
    filter->saturate.value = c.clampValues;
    const Picture out = read(*filter->filterVideo(context_, upload(picture)));
    expectPicture(out, referenceCorrection(picture, c.bright, c.contrast, c.hue, c.luma, c.chroma, c.clampValues), 2e-3f);
    if (c.luma == 0) {
      EXPECT_NEAR(out.at(1, 0)[0] + out.at(1, 0)[1] + out.at(1, 0)[2], 0, 1e-3);
    }
    if (c.bright == 200) {
      EXPECT_GT(out.at(4, 0)[1], 1.0f);  // brighter than white stays
    }
  }
}

TEST_F(ColorFiltersTest, MonochromeMovesLumaAndChromaTowardsTheTint) {
  auto filter = make<Effect::MonochromeFilter>();
  const Picture picture = colours();
  filter->color.red = 255, filter->color.green = 128, filter->color.blue = 0;
  const Rgb tint = toYuv({1, 128 / 255.0f, 0});
  for (const auto& [strength, keep] : {std::pair{100.0, true}, std::pair{100.0, false}, std::pair{40.0, false}}) {
    SCOPED_TRACE(testing::Message() << strength << " " << keep);
    filter->strength.setValue(strength, 0);
    filter->keepLuminance.value = keep;
    const auto s = static_cast<float>(strength / 100);
    const float level[3] = {keep ? 0 : s, s, s};
    const Picture expected = makePicture(picture.width, picture.height, [&](std::int32_t x, std::int32_t y) {
      const Rgba4 c = texelOf(picture, x, y);
      Rgb v = toYuv({c[0], c[1], c[2]});
      for (int k = 0; k < 3; ++k) v[k] += (tint[k] * c[3] - v[k]) * level[k];
      const Rgb rgb = fromYuv(v);
      return Rgba4{rgb[0], rgb[1], rgb[2], c[3]};
    });
    const Picture out = read(*filter->filterVideo(context_, upload(picture)));
    expectPicture(out, expected, 2e-3f);
    if (keep) {
      EXPECT_NEAR(toYuv({out.at(2, 1)[0], out.at(2, 1)[1], out.at(2, 1)[2]})[0],
                  toYuv({picture.at(2, 1)[0], picture.at(2, 1)[1], picture.at(2, 1)[2]})[0], 2e-3);
    }
  }
}

Picture referenceShift(const Picture& in, float e, float degrees, float strength, std::int32_t type) {
  const float a = degrees * 3.14159265f / 180, sx = -std::sin(a) * e, sy = std::cos(a) * e;
  const auto u = static_cast<std::int32_t>(std::ceil(std::fabs(sx) - 0.001f));
  const auto t = static_cast<std::int32_t>(std::ceil(std::fabs(sy) - 0.001f));
  const float w = static_cast<float>(in.width), h = static_cast<float>(in.height);
  const float d[2] = {sx / w, sy / h};
  float sign[3] = {0, 0, 0};  // of d for red, green, blue
  const std::int32_t pair = type % 3;
  sign[pair == 2 ? 1 : 0] = 1;
  sign[pair == 0 ? 1 : 2] = -1;
  return makePicture(in.width + 2 * u, in.height + 2 * t, [&](std::int32_t x, std::int32_t y) {
    const float qx = static_cast<float>(x - u) + 0.5f, qy = static_cast<float>(y - t) + 0.5f;
    Rgba4 shifted{};
    float alpha = 0;
    for (int k = 0; k < 3; ++k) {
      const Rgba4 s = bilinear(in, qx / w + sign[k] * d[0], qy / h + sign[k] * d[1], false);
      shifted[k] = s[k];
      alpha += s[3] / 3;
    }
    shifted[3] = alpha;
    if (type < 3)
      for (int k = 0; k < 3; ++k) shifted[k] *= alpha;
    const Rgba4 src = texelOf(in, x - u, y - t);
    Rgba4 out;
    for (int k = 0; k < 4; ++k) out[k] = src[k] + (shifted[k] - src[k]) * strength / 100;
    return out;
  });
}

TEST_F(ColorFiltersTest, ColourShiftMovesTwoChannelsApart) {
  auto filter = make<Effect::ColorShiftFilter>();
  const Picture picture = makePicture(9, 7, [](std::int32_t x, std::int32_t y) {
    const bool inside = x >= 2 && x < 7 && y >= 2 && y < 5;
    return inside ? Rgba4{0.9f, 0.6f, 0.3f, 1} : Rgba4{0, 0, 0, 0};
  });
  struct Case {
    float shift, angle, strength;
    std::int32_t type, width, height;
  };
  for (const Case& c : {Case{2, 90, 100, 0, 13, 7}, Case{0.4f, 0, 100, 1, 9, 9}, Case{1, 0, 60, 2, 9, 9},
                        Case{1.5f, 30, 100, 3, 11, 11}, Case{3, -120, 80, 4, 15, 11}, Case{2.5f, 200, 100, 5, 11, 13}}) {
    SCOPED_TRACE(testing::Message() << c.shift << " " << c.angle << " " << c.type);
    filter->shift.setValue(c.shift, 0), filter->angle.setValue(c.angle, 0), filter->strength.setValue(c.strength, 0);
    filter->type.value = c.type;
    const Picture out = read(*filter->filterVideo(context_, upload(picture)));
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    expectPicture(out, referenceShift(picture, c.shift, c.angle, c.strength, c.type), 3e-3f);
  }
  filter->type.value = 6;
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(filter->filterVideo(context_, std::move(image)).get(), original);
}

TEST_F(ColorFiltersTest, GradationDrawsItsShapesOverTheImage) {
  auto filter = make<Effect::GradationFilter>();
  const Picture picture = colours();
  filter->startColor.red = 255, filter->startColor.green = 0, filter->startColor.blue = 0;
  filter->endColor.red = 0, filter->endColor.green = 0, filter->endColor.blue = 255;
  struct Case {
    std::int32_t shape, mode;
    float strength, angle, width, cx, cy;
    bool endUnset;
  };
  for (const Case& c : {Case{0, 0, 100, 0, 4, 0, 0, false}, Case{1, 0, 70, 0, 3, 1, -0.5f, true},
                        Case{2, 0, 100, 30, 5, 0, 0, false}, Case{3, 0, 50, -45, 2, 0.5f, 0, false},
                        Case{0, 3, 80, 90, 6, 0, 0, false}, Case{1, 0, 100, 0, 0, 0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " mode " << c.mode << " width " << c.width);
    filter->shape.value = c.shape, filter->blend.value = c.mode, filter->strength.setValue(c.strength, 0);
    filter->angle.setValue(c.angle, 0), filter->width.setValue(c.width, 0);
    filter->centerX.setValue(c.cx, 0), filter->centerY.setValue(c.cy, 0);
    filter->endColor.unset = c.endUnset;
    const float a = c.angle * 3.14159265f / 180, dx = std::sin(a), dy = -std::cos(a);
    const float range = std::max(c.width + (c.shape == 0 ? 1.0f : 0.0f), 1e-6f), s = c.strength / 100;
    const Rgba4 col0{1, 0, 0, 1}, col1 = c.endUnset ? Rgba4{0, 0, 0, 0} : Rgba4{0, 0, 1, 1};
    const Picture expected = makePicture(picture.width, picture.height, [&](std::int32_t x, std::int32_t y) {
      const float px = static_cast<float>(x) + 0.5f - 3 - c.cx, py = static_cast<float>(y) + 0.5f - 2 - c.cy;
      const float along = px * dx + py * dy, across = -px * dy + py * dx;
      float f = 0;
      if (c.shape == 0) f = 1 - smooth((along + range / 2) / range);
      if (c.shape == 1) f = smooth(std::sqrt(px * px + py * py) / range);
      if (c.shape == 2) f = 1 - smooth((range - (std::fabs(along) + std::fabs(across))) / range);
      if (c.shape == 3) f = 1 - smooth((range - std::fabs(along)) / range);
      const Rgba4 d = texelOf(picture, x, y);
      Rgba4 g;
      for (int k = 0; k < 4; ++k) g[k] = (col0[k] + f * (col1[k] - col0[k])) * d[3];
      Rgba4 src = g;
      if (c.mode == 3) {
        if (g[3] < 0.001f) return d;
        for (int k = 0; k < 3; ++k) src[k] = d[k] * g[k];  // multiply
      }
      Rgba4 out;
      for (int k = 0; k < 4; ++k) out[k] = src[k] * s + d[k] * (1 - src[3] * s);
      return out;
    });
    expectPicture(read(*filter->filterVideo(context_, upload(picture))), expected, 3e-3f);
  }
  filter->blend.value = 0, filter->strength.setValue(0, 0);
  expectPicture(read(*filter->filterVideo(context_, upload(picture))), picture, 2e-3f);
}

// An effect with colour items of both kinds.
class Painter final : public TestSupport::StandInEffect<Painter> {
 public:
  static constexpr const wchar_t* kName = L"painter";
  explicit Painter(Effect::EffectKind kind = Effect::kFilter) : StandInEffect(kind, Effect::kVideo, 1) {}
  Effect::EffectItemColor first{items, L"a", 0x010203};
  Effect::EffectItemNumber between{items, L"n", 0, 0, 1, 1};
  Effect::EffectItemColor second{items, L"b", 0x040506, Effect::kItemColorOptional, true};
  Effect::EffectItemColor third{items, L"c", 0x070809};
};

TEST_F(ColorFiltersTest, ColourItemsTakeTheExtendedColoursAfterTheirEffect) {
  System::Installer installed(Effect::neighbours().colors, Effect::extendedColorServices());
  const auto object = std::make_shared<Edit::Object>(0, 30, 0);
  const auto extended = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto filter = make<Effect::ExpandedColorFilter>();
    filter->red.setValue(r, 0), filter->green.setValue(g + 0.4, 0), filter->blue.setValue(b, 0);
    return filter;
  };
  const auto input = std::make_shared<Painter>(Effect::kInput);
  const auto painter = std::make_shared<Painter>();
  const auto other = std::make_shared<Painter>();
  // input, a filter right after it, two extended colours, another effect,
  // then one more extended colour.
  object->effects = {input, painter, extended(10, 20, 30), extended(40, 50, 60), other, extended(70, 80, 90)};
  Render::RenderObject context;
  context.currentObject = object;
  context.extendedColor = true;
  using Bytes = System::Bytes3;
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, painter->first), (Bytes{10, 20, 30}));
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, painter->second), (Bytes{40, 50, 60}));
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, painter->third), (Bytes{7, 8, 9}));
  // The input skips the effect right after it: its run starts at the first
  // extended colour.
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, input->first), (Bytes{10, 20, 30}));
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, input->second), (Bytes{40, 50, 60}));
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, other->first), (Bytes{70, 80, 90}));
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, other->second), (Bytes{4, 5, 6}));
  // The colour items read it through their value, and only while the
  // object has an extended colour filter in its scope.
  const System::RGBA c = painter->second.getColor(&context);
  EXPECT_FLOAT_EQ(c.b, 60 / 255.0f);
  context.extendedColor = false;
  EXPECT_FLOAT_EQ(painter->second.getColor(&context).b, 6 / 255.0f);
  // An item of no effect of the chain keeps its own colour.
  context.extendedColor = true;
  Painter loose;
  EXPECT_EQ(Effect::ExpandedColorFilter::getItemColor(context, loose.first), (Bytes{1, 2, 3}));
  // The extended colour filter itself passes its image on.
  auto image = upload(colours());
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(extended(1, 2, 3)->filterVideo(context_, std::move(image)).get(), original);
}

}  // namespace
}  // namespace EffectsTesting
