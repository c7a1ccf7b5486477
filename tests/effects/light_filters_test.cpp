// The light and the diffuse light on the software device against CPU
// references: the inner light added where the object is, the halo around
// it, and the blurred copy laid over the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/light_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

Picture referenceLight(const Picture& in, float s, float b, std::int32_t r, bool back, const Rgba4& colour) {
  const float inner = b > 0 ? (1 - b) * s : s, outer = b < 0 ? s * (1 + b) : s;
  const float taps = static_cast<float>(2 * r + 1);
  Picture lit = in;
  if (inner > 0) {
    const Picture t = makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
      float m = 0;
      for (std::int32_t j = -r; j <= r; ++j) {
        const float a = texelOf(in, x, y + j)[3];
        m += back ? 1 - a : a;
      }
      m /= taps;
      return Rgba4{colour[0] * m, colour[1] * m, colour[2] * m, m};
    });
    const float e = (back ? inner : inner * 0.5f) / taps;
    for (std::int32_t y = 0; y < in.height; ++y)
      for (std::int32_t x = 0; x < in.width; ++x) {
        float* d = lit.at(x, y);
        for (std::int32_t i = -r; i <= r; ++i) {
          const Rgba4 v = texelOf(t, x + i, y);
          for (int k = 0; k < 3; ++k) d[k] += v[k] * e * in.at(x, y)[3];
        }
      }
  }
  if (outer <= 0) return lit;
  const Picture v = makePicture(in.width, in.height + 2 * r, [&](std::int32_t x, std::int32_t y) {
    float m = 0;
    for (std::int32_t j = -2 * r; j <= 0; ++j) m += texelOf(lit, x, y + j)[3];
    m /= taps;
    return Rgba4{colour[0] * m, colour[1] * m, colour[2] * m, m};
  });
  return makePicture(in.width + 2 * r, in.height + 2 * r, [&](std::int32_t x, std::int32_t y) {
    Rgba4 halo{};
    for (std::int32_t i = -2 * r; i <= 0; ++i) {
      const Rgba4 t = texelOf(v, x + i, y);
      for (int k = 0; k < 4; ++k) halo[k] += t[k] * outer / taps;
    }
    const Rgba4 o = texelOf(lit, x - r, y - r);
    for (int k = 0; k < 4; ++k) halo[k] = o[k] + halo[k] * (1 - o[3]);
    return halo;
  });
}

class LightFiltersTest : public FilterTest {};

TEST_F(LightFiltersTest, TheLightFallsInwardsAndHalosOutwards) {
  auto light = make<Effect::LightFilter>();
  const Picture picture = marginRectangle(10, 9);
  light->color.red = 255, light->color.green = 200, light->color.blue = 0;
  const Rgba4 colour{1, 200 / 255.0f, 0, 1};
  struct Case {
    double strength, spread, ratio;
    bool back;
  };
  for (const Case& c : {Case{100, 2, 0, false}, Case{150, 0, 0, false}, Case{80, 3, 100, false},
                        Case{100, 2, -60, true}, Case{200, 1, 30, true}}) {
    SCOPED_TRACE(testing::Message() << c.strength << " " << c.spread << " " << c.ratio << " " << c.back);
    light->strength.setValue(c.strength, 0);
    light->spread.setValue(c.spread, 0);
    light->ratio.setValue(c.ratio, 0);
    light->backLight.value = c.back;
    expectPicture(read(*light->filterVideo(context_, upload(picture))),
                  referenceLight(picture, static_cast<float>(c.strength * 0.01), static_cast<float>(c.ratio * 0.01),
                                 static_cast<std::int32_t>(c.spread), c.back, colour),
                  4e-3f);
  }
  // No halo ("比率" -100) and no light at all ("強さ" 0) keep the image.
  for (double ratio : {-100.0, 0.0}) {
    light->ratio.setValue(ratio, 0);
    light->strength.setValue(ratio < 0 ? 100 : 0, 0);
    auto image = upload(picture);
    const Media::ResourceBuffer* original = image.get();
    EXPECT_EQ(light->filterVideo(context_, std::move(image)).get(), original);
  }
}

TEST_F(LightFiltersTest, DiffuseLightLaysABlurredCopyOverTheObject) {
  auto diffusion = make<Effect::DiffusionFilter>();
  const Picture picture = marginRectangle(9, 8);
  for (bool fixed : {false, true}) {
    for (std::int32_t r : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << r << " " << fixed);
      diffusion->spread.setValue(r, 0);
      diffusion->strength.setValue(60, 0);
      diffusion->fixedSize.value = fixed;
      Picture b = picture;
      for (auto [vertical, pass] : {std::pair{true, r - r / 2}, std::pair{false, r - r / 2}, std::pair{true, r / 2},
                                    std::pair{false, r / 2}}) {
        if (pass <= 0) continue;
        b = fixed ? boxPass(b, vertical, pass, -pass, 0, 0) : boxPass(b, vertical, pass, -2 * pass, 2 * pass, 0);
      }
      const std::int32_t dx = (b.width - 9) / 2, dy = (b.height - 8) / 2;
      const Picture expected = makePicture(b.width, b.height, [&](std::int32_t x, std::int32_t y) {
        const Rgba4 bv = texelOf(b, x, y), f = texelOf(picture, x - dx, y - dy);
        Rgba4 layer;
        for (int k = 0; k < 3; ++k) layer[k] = std::max(bv[k], f[k] * bv[3]) * 0.6f;
        layer[3] = bv[3] * 0.6f;
        Rgba4 out;
        for (int k = 0; k < 4; ++k) out[k] = layer[k] + f[k] * (1 - layer[3]);
        return out;
      });
      expectPicture(read(*diffusion->filterVideo(context_, upload(picture))), expected, 3e-3f);
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
