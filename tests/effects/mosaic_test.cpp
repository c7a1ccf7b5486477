// The mosaic and the noise reduction on the software device against CPU
// references of the block grid and of the thresholded neighbour pull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/mosaic_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

// Blocks of side a on a grid starting at (ox, oy); each the mean of the
// pixels it covers with the edge pixels repeated past the image.
Picture referenceMosaic(const Picture& in, std::int32_t a) {
  const std::int32_t ox = (in.width % (2 * a)) / 2, oy = (in.height % (2 * a)) / 2;
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const std::int32_t bx = static_cast<std::int32_t>(std::floor(static_cast<float>(x - ox) / a));
    const std::int32_t by = static_cast<std::int32_t>(std::floor(static_cast<float>(y - oy) / a));
    Rgba4 sum{};
    for (std::int32_t j = 0; j < a; ++j)
      for (std::int32_t i = 0; i < a; ++i) {
        const Rgba4 t = texelOf(in, std::clamp(ox + bx * a + i, 0, in.width - 1), std::clamp(oy + by * a + j, 0, in.height - 1));
        for (int k = 0; k < 4; ++k) sum[k] += t[k];
      }
    for (float& v : sum) v /= static_cast<float>(a * a);
    return sum;
  });
}

Picture referenceNoiseReduction(const Picture& in, std::int32_t r, float strength, float threshold) {
  const float level = strength / static_cast<float>((2 * r + 1) * (2 * r + 1)), limit = threshold / 512;
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    Rgba4 c = texelOf(in, x, y);
    if (c[3] < 0.001f) return c;
    float sum[3] = {};
    for (std::int32_t dy = -r; dy <= r; ++dy)
      for (std::int32_t dx = -r; dx <= r; ++dx) {
        const Rgba4 n = texelOf(in, x + dx, y + dy);
        for (int k = 0; k < 3; ++k) {
          const float d = n[k] - c[k], ad = std::fabs(d);
          const float f = std::min({std::max(ad - 2 * std::max(ad - limit, 0.0f), 0.0f), c[3], n[3]});
          sum[k] += d > 0 ? f : d < 0 ? -f : 0;
        }
      }
    for (int k = 0; k < 3; ++k) c[k] += sum[k] * level;
    return c;
  });
}

class MosaicTest : public FilterTest {};

TEST_F(MosaicTest, BlocksFollowTheCentredGrid) {
  auto mosaic = make<Effect::MosaicFilter>();
  const Picture picture = makePicture(23, 13, [](std::int32_t x, std::int32_t y) {
    return Rgba4{0.04f * x, 0.07f * y, (x + y) % 2 ? 1.0f : 0.0f, 1};
  });
  mosaic->size.setValue(1, 0);
  auto image = upload(picture);
  const Media::ResourceBuffer* original = image.get();
  EXPECT_EQ(mosaic->filterVideo(context_, std::move(image)).get(), original);
  for (double size : {2.0, 4.0, 5.0, 12.0, 30.0}) {
    SCOPED_TRACE(size);
    mosaic->size.setValue(size, 0);
    expectPicture(read(*mosaic->filterVideo(context_, upload(picture))),
                  referenceMosaic(picture, static_cast<std::int32_t>(size)), 2e-3f);
  }
}

TEST_F(MosaicTest, NoiseReductionPullsOnlyTowardsSimilarNeighbours) {
  auto reduce = make<Effect::NoiseReductionFilter>();
  // Small noise on two flat halves with a strong edge between them, and a
  // semi-transparent corner.
  const Picture picture = makePicture(12, 9, [](std::int32_t x, std::int32_t y) {
    const float noise = 0.02f * static_cast<float>((x * 7 + y * 3) % 5) - 0.04f;
    const float base = x < 6 ? 0.2f : 0.8f;
    const float a = x < 3 && y < 3 ? 0.3f : 1.0f;
    return Rgba4{(base + noise) * a, (base - noise) * a, 0.5f * a, a};
  });
  struct Case {
    double strength, range, threshold;
  };
  for (const Case& c : {Case{100, 2, 20}, Case{60, 1, 8}, Case{100, 3, 0}, Case{0, 2, 20}}) {
    SCOPED_TRACE(testing::Message() << c.strength << " " << c.range << " " << c.threshold);
    reduce->strength.setValue(c.strength, 0);
    reduce->range.setValue(c.range, 0);
    reduce->threshold.setValue(c.threshold, 0);
    expectPicture(read(*reduce->filterVideo(context_, upload(picture))),
                  referenceNoiseReduction(picture, static_cast<std::int32_t>(c.range),
                                          static_cast<float>(c.strength * 0.01), static_cast<float>(c.threshold)),
                  2e-3f);
  }
}

}  // namespace
}  // namespace EffectsTesting
