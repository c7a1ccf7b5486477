// The ripples and the polar transform on the CPU path: each gives the
// image its shader gives, driven through the filters made by the registry
// with a few settings, on pictures with sharp features.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/distortion_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class CpuPathWarpTest : public FilterTestOf<Effect::RippleFilter, Effect::PolarFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    context_.scene = std::make_shared<Effect::SceneTiming>();
    context_.object = std::make_shared<Effect::ObjectTiming>();
    context_.object->end = 299;
  }
};

TEST_F(CpuPathWarpTest, RipplesAndThePolarTransformGiveTheirShadersImages) {
  auto ripple = make<Effect::RippleFilter>();
  auto polar = make<Effect::PolarFilter>();
  const auto rippleCase = [&](double cx, double cy, double width, double height, double speed, std::int32_t count,
                              std::int32_t interval, std::int32_t amplify, std::int32_t frame) {
    return [=, this] {
      ripple->centerX.setValue(cx, 0), ripple->centerY.setValue(cy, 0);
      ripple->width.setValue(width, 0), ripple->height.setValue(height, 0), ripple->speed.setValue(speed, 0);
      ripple->count.value = count, ripple->interval.value = interval, ripple->amplify.value = amplify;
      context_.frame = frame, context_.framePosition = frame;
    };
  };
  const auto polarCase = [&](double hole, double zoom, double rotation, double swirl) {
    return [=] {
      polar->centerWidth.setValue(hole, 0), polar->zoom.setValue(zoom, 0);
      polar->rotation.setValue(rotation, 0), polar->swirl.setValue(swirl, 0);
    };
  };
  const std::vector<FilterCase> cases = {
      {"ripple", rippleCase(0, 0, 30, 15, 150, 0, 0, 0, 1), ripple},
      {"ripple", rippleCase(0, 0, 3, 2, 30, 0, 0, 0, 6), ripple},
      {"ripple", rippleCase(2, -1, 2, 3, 60, 2, 1, 0, 9), ripple},
      {"ripple", rippleCase(0.5, 0.5, 2.5, -2, 45, 0, 0, 3, 12), ripple},
      {"ripple", rippleCase(-1, 2, 2, 2, 40, 0, 1, -4, 15), ripple},
      {"polar", polarCase(0, 100, 0, 0), polar},
      {"polar", polarCase(4, 150, -30, 0), polar},
      {"polar", polarCase(0, 120, 45, 1.5), polar},
      {"polar", polarCase(2, 300, 10, -4), polar},
  };
  const std::pair<const char*, Picture> pictures[] = {{"one pixel", onePixel(11, 9)},
                                                      {"edge", colourEdge(14, 7)},
                                                      {"checkerboard", checkerboard(12, 12)},
                                                      {"margins", marginRectangle(13, 10)}};
  expectCasesOnBothBodies(cases, pictures, [&](Effect::EffectBase& effect, const Picture& picture) {
    return read(*effect.filterVideo(context_, upload(picture)));
  });
}

}  // namespace
}  // namespace EffectsTesting
