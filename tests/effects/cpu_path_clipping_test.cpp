// The line and fan clips on the CPU path: each pass gives the image its
// shader gives, driven through the filters made by the registry with a few
// settings, on pictures with sharp features.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/clip_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class CpuPathClippingTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

TEST_F(CpuPathClippingTest, LineAndFanClipsGiveTheirShadersImages) {
  auto line = make<Effect::LineClipFilter>();
  auto fan = make<Effect::AngleClipFilter>();
  const auto lineCase = [&](double angle, double width, double cx, double cy, double blur) {
    return [=] {
      line->angle.setValue(angle, 0), line->width.setValue(width, 0), line->blur.setValue(blur, 0);
      line->centerX.setValue(cx, 0), line->centerY.setValue(cy, 0);
    };
  };
  const auto fanCase = [&](double base, double range, double cx, double cy, double blur, bool centred) {
    return [=] {
      fan->baseAngle.setValue(base, 0), fan->rangeAngle.setValue(range, 0), fan->blur.setValue(blur, 0);
      fan->centerX.setValue(cx, 0), fan->centerY.setValue(cy, 0), fan->centerOnBase.value = centred;
    };
  };
  const std::vector<FilterCase> cases = {
      {"line_clip_edge", lineCase(0, 0, 0, 0, 1), line},
      {"line_clip_edge", lineCase(30, 0, 2.5, -1, 4), line},
      {"line_clip_edge", lineCase(-90, 0, 3, 0, 0), line},
      {"line_clip_band", lineCase(0, 8, 0, 2, 1), line},
      {"line_clip_band", lineCase(45, -6, 1, 1, 3), line},
      {"line_clip_band", lineCase(-10, 1, 0, 0, 0), line},
      {"angle_clip_narrow", fanCase(0, 90, 0, 0, 1, false), fan},
      {"angle_clip_narrow", fanCase(30, -120, 2, -3, 4, true), fan},
      {"angle_clip_narrow", fanCase(200, 10, 0.5, 0, 0, false), fan},
      {"angle_clip_wide", fanCase(0, 180, 0, 0, 1, false), fan},
      {"angle_clip_wide", fanCase(-45, 300, 1, 2, 6, true), fan},
  };
  const std::pair<const char*, Picture> pictures[] = {
      {"checkerboard", checkerboard(12, 11)}, {"edge", colourEdge(14, 7)}, {"margins", marginRectangle(13, 10)}};
  expectCasesOnBothBodies(cases, pictures, [&](Effect::EffectBase& filter, const Picture& picture) {
    return read(*filter.filterVideo(context_, upload(picture)));
  });
}

}  // namespace
}  // namespace EffectsTesting
