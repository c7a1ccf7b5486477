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

}  // namespace
}  // namespace EffectsTesting
