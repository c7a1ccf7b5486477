// The bevel, edge extraction and sharpen on the software device against
// CPU references of their neighbourhood formulas, and the edge filter's
// two exclusive checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/edge_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

Picture referenceBevel(const Picture& in, std::int32_t n, float height, float angle) {
  const float theta = angle * -0.017453292f, sx = std::sin(theta), sy = std::cos(theta), depth = height * 0.5f / n;
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    Rgba4 c = texelOf(in, x, y);
    if (c[3] < 0.001f) return c;
    const auto alpha = [&](float px, float py) {
      return texelOf(in, static_cast<std::int32_t>(std::floor(px)), static_cast<std::int32_t>(std::floor(py)))[3];
    };
    float s = 0;
    for (std::int32_t i = 1; i <= n; ++i)
      s += alpha(x + 0.5f + i * sx, y + 0.5f + i * sy) - alpha(x + 0.5f - i * sx, y + 0.5f - i * sy);
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] / c[3] + s * depth, 0.0f, 1.0f) * c[3];
    return c;
  });
}

enum class EdgeMode { Luminance, Alpha, Colour };

Picture referenceEdge(const Picture& in, EdgeMode mode, float limit, float ratio, const Rgba4& colour) {
  return makePicture(in.width, in.height, [&](std::int32_t x, std::int32_t y) {
    const auto at = [&](std::int32_t i, std::int32_t j) {
      return texelOf(in, std::clamp(x + i, 0, in.width - 1), std::clamp(y + j, 0, in.height - 1));
    };
    const auto magnitude = [&](auto value) {
      float gx = 0, gy = 0;
      for (std::int32_t k = -1; k <= 1; ++k) {
        gx += value(at(1, k)) - value(at(-1, k));
        gy += value(at(k, 1)) - value(at(k, -1));
      }
      return std::sqrt(gx * gx + gy * gy);
    };
    const auto luma = [](const Rgba4& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; };
    float m = 0;
    if (mode == EdgeMode::Luminance) m = magnitude(luma);
    if (mode == EdgeMode::Alpha) m = magnitude([](const Rgba4& c) { return c[3]; });
    if (mode == EdgeMode::Colour)
      m = magnitude(luma) + magnitude([](const Rgba4& c) { return -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2]; }) +
          magnitude([](const Rgba4& c) { return 0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]; });
    const float k = std::clamp((m - limit) * ratio, 0.0f, 1.0f) * at(0, 0)[3];
    return Rgba4{colour[0] * k, colour[1] * k, colour[2] * k, colour[3] * k};
  });
}

class EdgeFiltersTest : public FilterTest {};

TEST_F(EdgeFiltersTest, BevelLightsOneSideOfTheAlphaEdge) {
  auto bevel = make<Effect::BevelFilter>();
  const Picture picture = marginRectangle(14, 12);
  struct Case {
    double width, height, angle;
    std::int32_t n;
  };
  for (const Case& c : {Case{4, 1, 45, 4}, Case{3, 2.5, -120, 3}, Case{9, 1, 0, 6}}) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.angle);
    bevel->width.setValue(c.width, 0);
    bevel->height.setValue(c.height, 0);
    bevel->angle.setValue(c.angle, 0);
    expectPicture(read(*bevel->filterVideo(context_, upload(picture))),
                  referenceBevel(picture, c.n, static_cast<float>(c.height), static_cast<float>(c.angle)), 3e-3f);
  }
  // One pixel wide: nothing to bevel, the same image comes back.
  auto thin = upload(solidPicture(1, 5, {1, 1, 1, 1}));
  const Media::ResourceBuffer* original = thin.get();
  EXPECT_EQ(bevel->filterVideo(context_, std::move(thin)).get(), original);
}

TEST_F(EdgeFiltersTest, EdgesOfLuminanceAlphaOrColourInOneColour) {
  auto edge = make<Effect::EdgeFilter>();
  const Picture picture = makePicture(9, 8, [](std::int32_t x, std::int32_t y) {
    const float a = x < 2 ? 0.0f : 1.0f;
    return Rgba4{(y < 4 ? 0.9f : 0.1f) * a, 0.3f * a, (x > 5 ? 0.8f : 0.2f) * a, a};
  });
  struct Case {
    bool luminance, alpha;
    EdgeMode mode;
    double strength, threshold;
  };
  for (const Case& c : {Case{true, false, EdgeMode::Luminance, 100, 0}, Case{false, true, EdgeMode::Alpha, 250, 20},
                        Case{false, false, EdgeMode::Colour, 100, 10}, Case{true, false, EdgeMode::Luminance, 100, -100},
                        Case{true, false, EdgeMode::Luminance, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " " << c.strength << " " << c.threshold);
    edge->luminanceEdges.value = c.luminance;
    edge->alphaEdges.value = c.alpha;
    edge->strength.setValue(c.strength, 0);
    edge->threshold.setValue(c.threshold, 0);
    edge->color.red = 255, edge->color.green = 0, edge->color.blue = 128;
    expectPicture(read(*edge->filterVideo(context_, upload(picture))),
                  referenceEdge(picture, c.mode, static_cast<float>(c.threshold * 0.01),
                                static_cast<float>(c.strength * 0.01), {1, 0, 128 / 255.0f, 1}),
                  3e-3f);
  }
}

TEST_F(EdgeFiltersTest, TheTwoEdgeChecksExcludeEachOther) {
  Effect::EdgeFilter edge;
  Effect::NotifyEvent event;
  event.code = 1;
  edge.luminanceEdges.value = true;
  edge.alphaEdges.value = true;  // switched on while luminance is on
  event.item = &edge.alphaEdges;
  EXPECT_TRUE(edge.notifyEvent(event));
  EXPECT_FALSE(edge.luminanceEdges.value);
  EXPECT_TRUE(edge.alphaEdges.value);
  edge.luminanceEdges.value = true;
  event.item = &edge.luminanceEdges;
  EXPECT_TRUE(edge.notifyEvent(event));
  EXPECT_TRUE(edge.luminanceEdges.value);
  EXPECT_FALSE(edge.alphaEdges.value);
  event.code = 2;
  EXPECT_FALSE(edge.notifyEvent(event));
}

TEST_F(EdgeFiltersTest, SharpenAddsTheDifferenceFromTheBlur) {
  auto sharpen = make<Effect::ShapeFilter>();
  const Picture picture = makePicture(10, 8, [](std::int32_t x, std::int32_t y) {
    const float a = y < 2 ? 0.5f : 1.0f;
    return Rgba4{(x < 5 ? 0.2f : 0.7f) * a, 0.4f * a, ((x + y) % 3) * 0.3f * a, a};
  });
  for (double range : {0.0, 1.0, 3.0}) {
    for (double strength : {0.0, 50.0, 300.0}) {
      SCOPED_TRACE(testing::Message() << range << " " << strength);
      sharpen->range.setValue(range, 0);
      sharpen->strength.setValue(strength, 0);
      const auto r = static_cast<std::int32_t>(range);
      Picture blurred = picture;
      for (auto [vertical, pass] : {std::pair{true, r - r / 2}, std::pair{false, r - r / 2}, std::pair{true, r / 2},
                                    std::pair{false, r / 2}})
        if (pass > 0) blurred = boxPass(blurred, vertical, pass, -pass, 0, 1);
      const auto level = static_cast<float>(strength * 0.01);
      const Picture expected = makePicture(10, 8, [&](std::int32_t x, std::int32_t y) {
        Rgba4 c = texelOf(picture, x, y);
        const Rgba4 b = texelOf(blurred, x, y);
        for (int k = 0; k < 3; ++k) c[k] = std::min(std::max(c[k] + (c[k] - b[k]) * level, 0.0f), c[3]);
        return c;
      });
      expectPicture(read(*sharpen->filterVideo(context_, upload(picture))), expected, 4e-3f);
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
