// The partial filter: the filter objects below it filter a copy of the
// frame, which comes back only inside (or, inverted, outside) the placed
// mask; a mask of no area filters nothing, or everything when inverted.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/builtin_effects.h"
#include "filter_fixture.h"
#include "frame_fixture.h"

namespace EffectsTesting {
namespace {

class PartFilterFrames : public DrawingFrameTest {};

TEST_F(PartFilterFrames, OnlyTheMaskedRegionIsFiltered) {
  const Picture picture = makePicture(64, 48, [](std::int32_t x, std::int32_t y) {
    return Rgba4{static_cast<float>(x) / 64, static_cast<float>(y) / 48, 0.25f, 1};
  });
  struct Case {
    double size, aspect;
    bool invert;
    int expect;  // 0 the disc, 1 nothing, 2 everything
  };
  for (const Case c : {Case{20, 0, false, 0}, Case{20, 0, true, 0}, Case{0, 0, false, 1}, Case{0, 0, true, 2},
                       Case{20, 100, false, 1}, Case{20, -100, true, 2}}) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " aspect " << c.aspect << (c.invert ? " inverted" : ""));
    resetScene(64, 48);
    addPicture(picture, 0);
    auto control = addControl(Effect::PartEffect::kName, 1);
    addControl(SolidFilter::kName, 2);
    auto& part = dynamic_cast<Effect::PartEffect&>(*control->effects.at(0));
    setNumber(part, L"X", 10);
    setNumber(part, L"Y", -5);
    setNumber(part, L"サイズ", c.size);
    setNumber(part, L"縦横比", c.aspect);
    part.invert.value = c.invert;
    const Picture frame = render();
    ASSERT_EQ(frame.width, 64);
    int checked = 0;
    for (std::int32_t y = 0; y < 48; ++y)
      for (std::int32_t x = 0; x < 64; ++x) {
        // The disc of diameter 20 around (42, 19); its soft edge is left out.
        const double r = std::hypot(x + 0.5 - 42, y + 0.5 - 19);
        if (c.expect == 0 && std::fabs(r - 10) < 1.5) continue;
        const bool inside = c.expect == 2 || (c.expect == 0 && r < 10);
        const bool filtered = c.invert && c.expect == 0 ? !inside : inside;
        const float* p = frame.at(x, y);
        const float* original = picture.at(x, y);
        const Rgba4 want = filtered ? SolidFilter::kColour : Rgba4{original[0], original[1], original[2], original[3]};
        for (int k = 0; k < 4; ++k)
          ASSERT_NEAR(p[k], want[k], 2e-3) << "pixel " << x << ", " << y << " channel " << k;
        ++checked;
      }
    EXPECT_GT(checked, 64 * 48 - 200);
  }
}

// The weight of the filtered copy in a pixel of a green frame under the
// solid filter's colour.
float weightOf(const float* p) { return p[0] / SolidFilter::kColour[0]; }

TEST_F(PartFilterFrames, TheMaskTurnsAndSoftens) {
  const Picture green = solidPicture(64, 48, {0, 1, 0, 1});
  struct Case {
    double rotation, aspect, blur;
  };
  for (const Case c : {Case{90, 50, 0}, Case{0, 0, 6}}) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " aspect " << c.aspect << " blur " << c.blur);
    resetScene(64, 48);
    addPicture(green, 0);
    auto control = addControl(Effect::PartEffect::kName, 1);
    addControl(SolidFilter::kName, 2);
    Effect::EffectBase& part = *control->effects.at(0);
    setNumber(part, L"X", 10);
    setNumber(part, L"Y", -5);
    setNumber(part, L"サイズ", 20);
    setNumber(part, L"回転", c.rotation);
    setNumber(part, L"縦横比", c.aspect);
    setNumber(part, L"ぼかし", c.blur);
    const Picture frame = render();
    // Pixel centres around the mask's centre (42, 19).
    const auto weight = [&](double dx, double dy) {
      return weightOf(frame.at(static_cast<std::int32_t>(42 + dx), static_cast<std::int32_t>(19 + dy)));
    };
    if (c.blur == 0) {
      // Half as wide, then turned: 20 across, 10 down.
      EXPECT_NEAR(weight(8, 0), 1, 2e-3);
      EXPECT_NEAR(weight(-8, 0), 1, 2e-3);
      EXPECT_NEAR(weight(0, 3), 1, 2e-3);
      EXPECT_NEAR(weight(0, 7), 0, 2e-3);
      EXPECT_NEAR(weight(0, -7), 0, 2e-3);
      continue;
    }
    // The disc's edge softened over the blur radius on both sides.
    EXPECT_NEAR(weight(0, 0), 1, 1e-2);
    EXPECT_NEAR(weight(0, 17), 0, 2e-3);
    EXPECT_NEAR(weight(-18, 0), 0, 2e-3);
    for (const auto& [dx, dy] : {std::pair{10, 0}, std::pair{-10, 0}, std::pair{0, 9}}) {
      EXPECT_GT(weight(dx, dy), 0.25f) << dx << ", " << dy;
      EXPECT_LT(weight(dx, dy), 0.75f) << dx << ", " << dy;
    }
    EXPECT_GT(weight(7, 0), weight(10, 0));
    EXPECT_GT(weight(10, 0), weight(13, 0));
  }
}

TEST_F(PartFilterFrames, AnEnlargedCopyComesBackCentred) {
  // A linear ramp keeps its values under a blur away from the edges, so a
  // copy set back off-centre shows in the middle of the frame.
  const Picture ramp = makePicture(64, 48, [](std::int32_t x, std::int32_t y) {
    return Rgba4{(x + 0.5f) / 64, (y + 0.5f) / 48, 0.25f, 1};
  });
  resetScene(64, 48);
  addPicture(ramp, 0);
  auto control = addControl(Effect::PartEffect::kName, 1);
  auto blur = addControl(Effect::BokashiFilter::kName, 2);
  setNumber(*blur->effects.at(0), L"範囲", 4);
  // No mask: the whole frame is the filtered copy.
  dynamic_cast<Effect::PartEffect&>(*control->effects.at(0)).mask.figure = 0;
  const Picture frame = render();
  for (std::int32_t y = 12; y < 36; ++y)
    for (std::int32_t x = 12; x < 52; ++x)
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(frame.at(x, y)[k], ramp.at(x, y)[k], 2e-3) << x << ", " << y;
}

}  // namespace
}  // namespace EffectsTesting
