// The lens blur on the software device against CPU gathers under the
// figure masks the figure list draws: the direct gather tap by tap, the
// downscaled gather with bilinear taps, an aperture that weighs nothing,
// and the filter's round trip through the exponential light space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/bokeh_filter.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

using Weights = std::vector<float>;  // n x n, row by row

// Tap (i, j) of output (X, Y) reads (x0 + i, y0 − j).
Picture referenceDirect(const Picture& in, const Weights& m, std::int32_t r, bool keep) {
  const std::int32_t n = 2 * r + 1, grow = keep ? 0 : 2 * r;
  return makePicture(in.width + grow, in.height + grow, [&](std::int32_t x, std::int32_t y) {
    const std::int32_t x0 = keep ? x - r : x - 2 * r, y0 = keep ? y + r : y;
    Rgba4 sum{};
    float total = 0;
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) {
        const float w = m[static_cast<std::size_t>(j * n + i)];
        const Rgba4 t = edgeTexel(in, x0 + i, y0 - j, keep);
        for (int k = 0; k < 4; ++k) sum[k] += t[k] * w;
        total += w;
      }
    if (total <= 0) return edgeTexel(in, x0 + n / 2, y0 - n / 2, keep);
    for (float& v : sum) v /= total;
    return sum;
  });
}

Picture referenceDownscale(const Picture& in, std::int32_t t) {
  return makePicture((in.width + t - 1) / t, (in.height + t - 1) / t, [&](std::int32_t x, std::int32_t y) {
    Rgba4 sum{};
    for (std::int32_t j = 0; j < t; ++j)
      for (std::int32_t i = 0; i < t; ++i) {
        const Rgba4 v = edgeTexel(in, x * t + i, y * t + j, true);
        for (int k = 0; k < 4; ++k) sum[k] += v[k];
      }
    for (float& v : sum) v /= static_cast<float>(t * t);
    return sum;
  });
}

Picture referenceSampled(const Picture& in, const Weights& m, std::int32_t r, bool keep) {
  const std::int32_t e = 2 * r + 1, t = e / 80 + 1, n = (t + e) / t, grow = keep ? 0 : 2 * r;
  const Picture d = referenceDownscale(in, t);
  const float sw = static_cast<float>(d.width * t), sh = static_cast<float>(d.height * t);
  const float shift = keep ? 0.0f : static_cast<float>(r);
  return makePicture(in.width + grow, in.height + grow, [&](std::int32_t x, std::int32_t y) {
    const float px = (static_cast<float>(x) + 0.5f - shift) / sw - static_cast<float>((n - 1) * t) * 0.5f / sw;
    const float py = (static_cast<float>(y) + 0.5f - shift) / sh + static_cast<float>((n + 1) * t) * 0.5f / sh;
    Rgba4 sum{};
    float total = 0;
    for (std::int32_t j = 0; j < n; ++j)
      for (std::int32_t i = 0; i < n; ++i) {
        const float w = m[static_cast<std::size_t>(j * n + i)];
        if (w <= 0) continue;
        const Rgba4 s = bilinear(d, px + static_cast<float>(i * t) / sw, py - static_cast<float>((j + 1) * t) / sh, keep);
        for (int k = 0; k < 4; ++k) sum[k] += s[k] * w;
        total += w;
      }
    for (float& v : sum) v /= total;
    return sum;
  });
}

class LensBlurTest : public DrawingFilterTest {
 protected:
  // The figure's aperture mask of side n, and its weights.
  std::unique_ptr<Media::ResourceBuffer> aperture(std::int32_t figure, std::int32_t n) {
    const auto side = static_cast<std::uint32_t>(n);
    return drawing().figures->createMaskImage(figure, {side, side}, n, n);
  }
  Weights weights(Media::ResourceBuffer& mask) { return pixels(*mask.texture); }
};

TEST_F(LensBlurTest, ApertureSideFollowsTheDownscale) {
  struct Case {
    std::int32_t r, n;
  };
  for (const Case& c : {Case{1, 3}, Case{39, 79}, Case{40, 41}, Case{41, 42}, Case{1000, 77}}) {
    SCOPED_TRACE(c.r);
    EXPECT_EQ(Effect::BokehFilter::apertureSide(c.r), c.n);
  }
}

TEST_F(LensBlurTest, DirectGatherWeighsTapsByTheFigure) {
  auto lens = make<Effect::BokehFilter>();
  struct Case {
    Picture picture;
    std::int32_t figure, r;
    bool keep;
  };
  // The triangle is not symmetric top to bottom: it shows which way the
  // mask's rows run.
  for (const Case& c : {Case{onePixel(9, 7), 1, 2, false}, Case{onePixel(11, 11), 3, 3, false},
                        Case{checkerboard(8, 6), 3, 2, true}, Case{colourEdge(10, 5), 6, 4, true},
                        Case{marginRectangle(9, 8), 0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "figure " << c.figure << " r " << c.r << " keep " << c.keep);
    auto mask = aperture(c.figure, 2 * c.r + 1);
    ASSERT_NE(mask, nullptr);
    const Picture expected = referenceDirect(c.picture, weights(*mask), c.r, c.keep);
    expectPicture(read(*lens->lensBlur(upload(c.picture), c.figure, c.r, c.keep)), expected, 2e-3f);
  }
}

TEST_F(LensBlurTest, WideAperturesGatherFromTheDownscaledImage) {
  auto lens = make<Effect::BokehFilter>();
  // 81 taps across: halved, 41 taps; sides that 2 does not divide.
  const Picture picture = makePicture(23, 9, [](std::int32_t x, std::int32_t y) {
    return x < 11 ? Rgba4{0.8f, 0.2f, 0.1f, 1} : Rgba4{0.1f * (y % 3), 0.5f, 0.9f, 0.7f};
  });
  auto mask = aperture(1, 41);
  ASSERT_NE(mask, nullptr);
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    const Picture expected = referenceSampled(picture, weights(*mask), 40, keep);
    expectPicture(read(*lens->lensBlur(upload(picture), 1, 40, keep)), expected, 4e-3f);
  }
}

TEST_F(LensBlurTest, ApertureThatWeighsNothingLeavesThePixel) {
  auto lens = make<Effect::BokehFilter>();
  const Picture picture = checkerboard(7, 5);
  const float zero[4] = {0, 0, 0, 0};
  for (std::int32_t r : {2, 45}) {
    auto empty = std::make_unique<Media::ResourceBuffer>(Effect::BokehFilter::apertureSide(r),
                                                         Effect::BokehFilter::apertureSide(r), service().maskFormat);
    empty->clear(zero);
    for (bool keep : {true, false}) {
      SCOPED_TRACE(testing::Message() << r << " " << keep);
      const Picture out = read(*lens->gather(upload(picture), *empty, r, keep));
      ASSERT_EQ(out.width, picture.width + (keep ? 0 : 2 * r));
      for (float v : out.rgba) ASSERT_TRUE(std::isfinite(v));
      // Tap by tap the centre is the pixel itself; the downscaled gather
      // reads it from the averaged copy.
      if (r == 2) expectPicture(out, referenceDirect(picture, Weights(25, 0.0f), r, keep), 1e-3f);
    }
  }
}

TEST_F(LensBlurTest, FilterBlursInTheLightSpace) {
  auto lens = make<Effect::BokehFilter>();
  const Picture picture = makePicture(9, 7, [](std::int32_t x, std::int32_t y) {
    if (x == 4 && y == 3) return Rgba4{1.5f, 1, 0.5f, 1};  // brighter than white: clamped
    return x < 2 ? Rgba4{0, 0, 0, 0} : Rgba4{0.2f, 0.3f, 0.1f, 1};
  });
  struct Case {
    double range, light;
    bool fixed;
  };
  for (const Case& c : {Case{0, 32, false}, Case{2, 32, false}, Case{3, 0, true}, Case{1, 7.3, false}}) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.light << " " << c.fixed);
    lens->range.setValue(c.range, 0);
    lens->light.setValue(c.light, 0);
    lens->fixedSize.value = c.fixed;
    const float base = static_cast<float>(c.light) * 0.15f + 1;
    const auto r = static_cast<std::int32_t>(c.range);
    Picture expected = expEncoded(picture, base);
    if (r > 0) expected = referenceDirect(expected, weights(*aperture(1, 2 * r + 1)), r, c.fixed);
    // Bright codes are stored at half precision.
    expectPicture(read(*lens->filterVideo(context_, upload(picture))), logDecoded(expected, base), 1e-2f);
  }
  // A figure the list no longer holds: no blur, only the round trip.
  lens->range.setValue(3, 0);
  lens->light.setValue(0, 0);
  lens->shape.value = 999;
  expectPicture(read(*lens->filterVideo(context_, upload(picture))), logDecoded(expEncoded(picture, 1), 1), 2e-3f);
}

}  // namespace
}  // namespace EffectsTesting
