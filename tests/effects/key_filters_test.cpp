// The keying filters and the colour-range conversion on the software
// device against CPU references of their formulas (the key map rounded to
// half floats as the working format stores it), with colours at, inside
// and outside the key ranges. Tolerance 3e-3 per component.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/key_filters.h"
#include "filter_fixture.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {
namespace {

constexpr float kTolerance = 3e-3f;
constexpr float kPi = 3.14159265f;

using Bytes = std::array<int, 3>;

Rgb straight(const Rgba4& c) { return {c[0] / c[3], c[1] / c[3], c[2] / c[3]}; }
Rgb rgbOf(const Bytes& b) { return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f}; }
Rgba4 opaque(const Rgb& c, float a = 1) { return {c[0] * a, c[1] * a, c[2] * a, a}; }

void setColor(Effect::EffectItemColor& item, const Bytes& b) {
  item.red = static_cast<std::uint8_t>(b[0]), item.green = static_cast<std::uint8_t>(b[1]);
  item.blue = static_cast<std::uint8_t>(b[2]);
  item.unset = false;
}

// The chroma key's key map: (s, U, V, k) per pixel, stored as half floats.
struct KeyMap {
  Picture map;
  Rgb key;  // Y, U, V
};

KeyMap keyMap(const Picture& in, const Bytes& keyBytes, float hueRange, float saturationRange) {
  const Rgb key = toYuv(rgbOf(keyBytes));
  const float keyH = std::atan2(key[2], key[1]) / kPi;
  const float keyS = std::max(std::hypot(key[1], key[2]), 0.001f);
  const float lenH = hueRange / 256, lenS = saturationRange * keyS / 256;
  Picture map = makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 c = texelOf(in, x, y);
    if (c[3] < 0.001f) return Rgba4{0, 0, 0, 0};
    const Rgb v = toYuv(straight(c));
    const float saturation = std::hypot(v[1], v[2]);
    const float h = (saturation > 0 ? std::atan2(v[2], v[1]) / kPi : 0) - keyH;
    const float dh = std::fabs(h) < 1 ? std::fabs(h) : 2 - std::fabs(h);
    const float dH = std::max(0.0f, dh - lenH), dS = std::max(0.0f, std::fabs(saturation - keyS) - lenS);
    const float k = std::min(1.0f, 8 * (dH + dS)), s = std::max(std::fabs(keyS - saturation) / keyS, 8 * dH);
    return Rgba4{half(s), half(v[1]), half(v[2]), half(k)};
  });
  return {map, key};
}

// The key alpha eroded over the (2a + 1)² square.
float eroded(const Picture& alphaSource, std::int32_t x, std::int32_t y, float k, std::int32_t a) {
  float sum = 0;
  for (std::int32_t j = -a; j <= a; ++j)
    for (std::int32_t i = -a; i <= a; ++i) sum += texelOf(alphaSource, x + i, y + j)[3];
  return std::max(0.0f, (sum * k / static_cast<float>((2 * a + 1) * (2 * a + 1)) - 1) * static_cast<float>(a) + 1);
}

struct ChromaCase {
  Bytes key;
  float hueRange, saturationRange;
  std::int32_t erosion;
  bool correctColor, correctTransparency;
};

Picture chromaReference(const Picture& in, const ChromaCase& c) {
  const KeyMap m = keyMap(in, c.key, c.hueRange, c.saturationRange);
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 src = texelOf(in, x, y), e = texelOf(m.map, x, y);
    if (e[3] < 0.001f) return Rgba4{0, 0, 0, 0};
    const float k = c.erosion < 1 ? e[3] : eroded(m.map, x, y, e[3], c.erosion);
    const float factor = k * std::min(1.0f, std::max(e[0], c.correctTransparency ? 0.0f : 1.0f));
    const float s = e[0] * (c.correctColor ? 1.0f : 0.0f);
    Rgba4 out = src;
    if (s >= 0.001f && s < 1) {
      const float u = std::clamp((e[1] - m.key[1]) / s + m.key[1], -0.5f, 0.5f);
      const float v = std::clamp((e[2] - m.key[2]) / s + m.key[2], -0.5f, 0.5f);
      out = opaque(fromYuv({toYuv(straight(src))[0], u, v}), src[3]);
    }
    for (float& f : out) f *= factor;
    return out;
  });
}

// A green key; its own colour, a translucent copy, a green of nearly its
// hue, one of a neighbouring hue, a paler green, a red, a grey and a
// transparent pixel, each in one column.
constexpr Bytes kGreen{40, 200, 60};
Picture keyColours() {
  const Rgba4 columns[] = {opaque(rgbOf(kGreen)),       opaque(rgbOf(kGreen), 0.5f), opaque(rgbOf({50, 205, 55})),
                           opaque(rgbOf({150, 200, 40})), opaque(rgbOf({120, 180, 125})), opaque(rgbOf({220, 40, 30})),
                           opaque(rgbOf({128, 128, 128})), Rgba4{0, 0, 0, 0}};
  return makePicture(8, 3, [&](std::int32_t x, std::int32_t) { return columns[x]; });
}

class KeyFiltersTest : public FilterTestOf<Effect::ChromaKeyFilter, Effect::ColorKeyFilter,
                                          Effect::LuminanceKeyFilter, Effect::ColorChangeFilter> {
 protected:
  // The picture as the GPU holds it.
  Picture stored(const Picture& p) { return read(*upload(p)); }
  template <typename Filter>
  Picture run(Filter& filter, const Picture& p) {
    return read(*filter.filterVideo(context_, upload(p)));
  }
};

TEST_F(KeyFiltersTest, EveryKeyWithItsColourUnsetLeavesTheImageAlone) {
  auto chroma = make<Effect::ChromaKeyFilter>();
  auto colour = make<Effect::ColorKeyFilter>();
  auto change = make<Effect::ColorChangeFilter>();
  const Picture p = stored(keyColours());
  for (Effect::EffectBase* filter : {static_cast<Effect::EffectBase*>(chroma.get()), static_cast<Effect::EffectBase*>(colour.get()),
                                     static_cast<Effect::EffectBase*>(change.get())}) {
    auto image = upload(p);
    const Media::ResourceBuffer* original = image.get();
    auto out = filter->filterVideo(context_, std::move(image));
    EXPECT_EQ(out.get(), original);
    expectPicture(read(*out), p, 0);
  }
  // The conversion needs both colours.
  setColor(change->before, kGreen);
  change->after.unset = true;
  expectPicture(run(*change, p), p, 0);
}

TEST_F(KeyFiltersTest, ChromaKeyFollowsItsKeyMap) {
  auto filter = make<Effect::ChromaKeyFilter>();
  const Picture p = stored(keyColours());
  for (const ChromaCase& c : {ChromaCase{kGreen, 16, 96, 0, false, false}, ChromaCase{kGreen, 16, 96, 0, true, false},
                              ChromaCase{kGreen, 40, 40, 0, false, true}, ChromaCase{kGreen, 16, 96, 1, true, true},
                              ChromaCase{kGreen, 0, 0, 0, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.hueRange << " " << c.saturationRange << " " << c.erosion << " "
                                    << c.correctColor << c.correctTransparency);
    setColor(filter->key, c.key);
    filter->hueRange.setValue(c.hueRange, 0), filter->saturationRange.setValue(c.saturationRange, 0);
    filter->edge.setValue(c.erosion, 0);
    filter->correctColor.value = c.correctColor, filter->correctTransparency.value = c.correctTransparency;
    const Picture out = run(*filter, p);
    expectPicture(out, chromaReference(p, c), kTolerance);
    if (c.erosion == 0) {
      // The key itself and a green inside the ranges go; red, grey and an
      // outside green stay whole without the transparency correction.
      EXPECT_NEAR(out.at(0, 1)[3], 0, kTolerance);
      EXPECT_NEAR(out.at(1, 1)[3], 0, kTolerance);
      if (c.hueRange == 16) {
        EXPECT_NEAR(out.at(2, 1)[3], 0, kTolerance);
      }
      if (!c.correctTransparency) {
        EXPECT_NEAR(out.at(3, 1)[3], 1, kTolerance);
        EXPECT_NEAR(out.at(5, 1)[3], 1, kTolerance);
        EXPECT_NEAR(out.at(6, 1)[3], 1, kTolerance);
      }
    }
  }
}

TEST_F(KeyFiltersTest, ChromaKeyErosionRemovesSpecksAndWrapsHues) {
  auto filter = make<Effect::ChromaKeyFilter>();
  // A red speck in a keyed green field goes once the erosion reaches
  // past it.
  const Picture field = stored(makePicture(7, 7, [](std::int32_t x, std::int32_t y) {
    return x == 3 && y == 3 ? opaque(rgbOf({220, 40, 30})) : opaque(rgbOf(kGreen));
  }));
  setColor(filter->key, kGreen);
  for (const std::int32_t a : {0, 2}) {
    filter->edge.setValue(a, 0);
    const Picture out = run(*filter, field);
    expectPicture(out, chromaReference(field, {kGreen, 16, 96, a, false, false}), kTolerance);
    EXPECT_NEAR(out.at(3, 3)[3], a == 0 ? 1.0f : 0.0f, kTolerance);
  }
  // Hues just below +π and just above -π are neighbours; a grey key
  // measures saturation against 0.001 (and keeps every coloured pixel).
  const Rgb below = fromYuv({0.6f, -0.3f, 0.02f}), above = fromYuv({0.6f, -0.3f, -0.02f});
  const auto toBytes = [](const Rgb& c) {
    return Bytes{static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                 static_cast<int>(std::lround(c[2] * 255))};
  };
  const Picture wrap = stored(makePicture(2, 1, [&](std::int32_t x, std::int32_t) {
    return x == 0 ? opaque(rgbOf(toBytes(above))) : opaque(rgbOf({200, 60, 60}));
  }));
  // The rounded bytes still lie on both sides of the negative U axis.
  ASSERT_GT(toYuv(rgbOf(toBytes(below)))[2], 0);
  ASSERT_LT(toYuv(straight(texelOf(wrap, 0, 0)))[2], 0);
  filter->edge.setValue(0, 0);
  for (const Bytes& key : {toBytes(below), Bytes{100, 100, 100}}) {
    SCOPED_TRACE(testing::Message() << key[0] << "," << key[1] << "," << key[2]);
    setColor(filter->key, key);
    const Picture out = run(*filter, wrap);
    expectPicture(out, chromaReference(wrap, {key, 16, 96, 0, false, false}), kTolerance);
    EXPECT_NEAR(out.at(0, 0)[3], key[0] == 100 ? 1 : 0, kTolerance);
    EXPECT_NEAR(out.at(1, 0)[3], 1, kTolerance);
  }
}

Picture colorKeyReference(const Picture& in, const Bytes& keyBytes, float lumaRange, float chromaRange,
                          std::int32_t a) {
  const Rgb key = toYuv(rgbOf(keyBytes));
  const float len[3] = {lumaRange / 4096, chromaRange / 4096, chromaRange / 4096};
  const Picture mask = makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 c = texelOf(in, x, y);
    if (c[3] < 0.001f) return Rgba4{0, 0, 0, 0};
    const Rgb v = toYuv(straight(c));
    int count = 0;
    for (int k = 0; k < 3; ++k) count += std::fabs(v[k] - key[k]) >= len[k] ? 1 : 0;
    return Rgba4{0, 0, 0, static_cast<float>(std::min(1, count))};
  });
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const float m = texelOf(mask, x, y)[3];
    const float f = a < 1 || m < 0.001f ? m : eroded(mask, x, y, m, a);
    Rgba4 c = texelOf(in, x, y);
    for (float& v : c) v *= f;
    return c;
  });
}

TEST_F(KeyFiltersTest, ColourKeyKeepsWhatLiesOutsideItsBox) {
  auto filter = make<Effect::ColorKeyFilter>();
  // Around a blue key: itself, a luma step of 0.03 and one of 0.2 (grey
  // added), a step of 0.08 in U, a red, and a transparent pixel.
  static constexpr Bytes kBlue{40, 60, 200};
  const Picture p = stored(makePicture(6, 5, [](std::int32_t x, std::int32_t) {
    const Rgba4 columns[] = {opaque(rgbOf(kBlue)),          opaque(rgbOf({48, 68, 208})), opaque(rgbOf({91, 111, 251})),
                             opaque(rgbOf({40, 60, 240})), opaque(rgbOf({200, 40, 40})), Rgba4{0, 0, 0, 0}};
    return columns[x];
  }));
  setColor(filter->key, kBlue);
  struct Case {
    float luma, chroma;
    std::int32_t erosion;
    std::array<float, 5> alpha;  // expected in row 2 of the first five columns
  };
  for (const Case& c : {Case{400, 400, 0, {0, 0, 1, 0, 1}}, Case{1000, 400, 0, {0, 0, 0, 0, 1}},
                        Case{1000, 200, 0, {0, 0, 0, 1, 1}}, Case{0, 0, 0, {1, 1, 1, 1, 1}},
                        Case{400, 400, 1, {0, 0, -1, 0, 1 / 3.0f}}}) {
    SCOPED_TRACE(testing::Message() << c.luma << " " << c.chroma << " " << c.erosion);
    filter->luminanceRange.setValue(c.luma, 0), filter->chromaRange.setValue(c.chroma, 0);
    filter->edge.setValue(c.erosion, 0);
    const Picture out = run(*filter, p);
    expectPicture(out, colorKeyReference(p, kBlue, c.luma, c.chroma, c.erosion), kTolerance);
    for (std::int32_t x = 0; x < 5; ++x)
      if (c.alpha[x] >= 0) {
        EXPECT_NEAR(out.at(x, 2)[3], c.alpha[x], kTolerance) << "column " << x;
      }
  }
}

TEST_F(KeyFiltersTest, LuminanceKeyModesShapeTheAlphaByLuma) {
  auto filter = make<Effect::LuminanceKeyFilter>();
  // Greys from black to white, one translucent, and a transparent pixel.
  const Picture p = stored(makePicture(12, 2, [](std::int32_t x, std::int32_t y) {
    if (x == 11) return Rgba4{0, 0, 0, 0};
    const float g = static_cast<float>(x) / 10;
    return opaque({g, g * 0.9f, g}, y == 0 ? 1.0f : 0.5f);
  }));
  for (std::int32_t mode = 0; mode <= 6; ++mode) {
    for (const auto& [offset, range] : {std::pair{2048.0f, 512.0f}, std::pair{1000.0f, 2000.0f}, std::pair{2048.0f, 0.0f}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " " << offset << " " << range);
      filter->mode.value = mode;
      filter->luminance.setValue(offset, 0), filter->range.setValue(range, 0);
      const float o = offset / 4096, r = range / 4096;
      const Picture expected = makePicture(p.width, p.height, [&](std::int32_t x, std::int32_t y) {
        Rgba4 c = texelOf(p, x, y);
        if (c[3] < 0.001f) return c;
        const float d = toYuv(straight(c))[0] - o;
        const float t = r > 0 ? d / r : (d > 0 ? 1e30f : d < 0 ? -1e30f : 0.0f);
        const float f[] = {t + 1, 1 - t, 1 - std::fabs(t), 1 - std::fabs(t) >= 0 ? 1.0f : 0.0f, std::fabs(t),
                           std::fabs(t) >= 1 ? 1.0f : 0.0f, 0};
        for (float& v : c) v *= std::clamp(f[mode], 0.0f, 1.0f);
        return c;
      });
      const Picture out = run(*filter, p);
      expectPicture(out, expected, kTolerance);
      if (range == 0 && mode <= 1) {
        // A threshold at the reference luma (0.5): darker or brighter goes.
        EXPECT_NEAR(out.at(3, 0)[3], mode == 0 ? 0 : 1, kTolerance);
        EXPECT_NEAR(out.at(8, 0)[3], mode == 0 ? 1 : 0, kTolerance);
      }
    }
  }
}

Picture colorChangeReference(const Picture& in, const Bytes& before, const Bytes& after, float hueRange,
                             float saturationRange, std::int32_t a, bool correct) {
  const KeyMap m = keyMap(in, before, hueRange, saturationRange);
  const Rgb b = toYuv(rgbOf(before)), t = toYuv(rgbOf(after));
  const float beforeY = std::max(b[0], 0.001f);
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const Rgba4 c = texelOf(in, x, y);
    if (c[3] < 0.001f) return Rgba4{0, 0, 0, 0};
    const Rgba4 e = texelOf(m.map, x, y);
    const float k = a < 1 ? e[3] : eroded(m.map, x, y, e[3], a);
    const float luma = toYuv(straight(c))[0];
    float u = e[1], v = e[2];
    const float s = e[0] * (correct ? 1.0f : 0.0f);
    if (s > 0 && s < 1) {
      u = std::clamp((u - b[1]) / s + b[1], -0.5f, 0.5f);
      v = std::clamp((v - b[2]) / s + b[2], -0.5f, 0.5f);
    }
    const float target = luma * t[0] / std::max(luma, beforeY);
    return opaque(fromYuv({target + k * (luma - target), t[1] + k * (u - t[1]), t[2] + k * (v - t[2])}), c[3]);
  });
}

TEST_F(KeyFiltersTest, ColourRangeConversionRecoloursTheKeyRange) {
  auto filter = make<Effect::ColorChangeFilter>();
  const Picture p = stored(keyColours());
  constexpr Bytes kOrange{230, 120, 20};
  setColor(filter->before, kGreen);
  setColor(filter->after, kOrange);
  for (const auto& [a, correct] : {std::pair{0, false}, std::pair{0, true}, std::pair{1, false}}) {
    SCOPED_TRACE(testing::Message() << a << " " << correct);
    filter->edge.setValue(a, 0);
    filter->correctColor.value = correct;
    const Picture out = run(*filter, p);
    expectPicture(out, colorChangeReference(p, kGreen, kOrange, 16, 96, a, correct), kTolerance);
    if (a == 0) {
      // The key colour becomes the target; red stays red.
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(out.at(0, 1)[k], rgbOf(kOrange)[k], 2 * kTolerance);
        EXPECT_NEAR(out.at(5, 1)[k], p.at(5, 1)[k], kTolerance);
      }
    }
  }
}

TEST_F(KeyFiltersTest, ColourRangeConversionNeedsTheChromaKey) {
  static constexpr Effect::BuiltinEffect kAlone[] = {TestSupport::builtinRow<Effect::ColorChangeFilter>()};
  useRegistry([] { return std::span<const Effect::BuiltinEffect>(kAlone); });
  auto filter = make<Effect::ColorChangeFilter>();
  setColor(filter->before, kGreen);
  try {
    filter->filterVideo(context_, upload(keyColours()));
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("default effect not found"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace EffectsTesting
