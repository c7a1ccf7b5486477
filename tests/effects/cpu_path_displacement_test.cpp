// The displacement map's passes on the CPU path: each gives the image its
// shader gives, driven through the filter made by the registry with a map
// of ramps, a transparent corner and a translucent row, on pictures with
// sharp features.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/blur_filter.h"
#include "effects/distortion_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class CpuPathDisplacementTest : public FilterTestOf<Effect::BokashiFilter, Effect::DisplacementFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

TEST_F(CpuPathDisplacementTest, MoveScaleAndTurnGiveTheirShadersImages) {
  BufferMasks masks(context_);
  masks.use("m", upload(makePicture(8, 8, [](std::int32_t x, std::int32_t y) {
              if (x < 2 && y < 2) return Rgba4{0, 0, 0, 0};
              const float a = y == 6 ? 0.5f : 1.0f;
              return Rgba4{static_cast<float>(x) / 7 * a, static_cast<float>(y) / 7 * a, 0.3f * a, a};
            })));
  auto filter = make<Effect::DisplacementFilter>();
  filter->map.setFilePath(L"*m");
  const auto set = [&](std::int32_t method, double amount, double aspect, double x, double rotation, double size,
                       double blur) {
    return [=] {
      filter->method.value = method;
      filter->moveX.setValue(amount, 0), filter->moveY.setValue(-amount * 2 / 3, 0);
      filter->scale.setValue(amount, 0), filter->scaleAspect.setValue(aspect, 0), filter->turn.setValue(amount, 0);
      filter->x.setValue(x, 0), filter->y.setValue(-x / 2, 0), filter->rotation.setValue(rotation, 0);
      filter->size.setValue(size, 0), filter->blur.setValue(blur, 0);
    };
  };
  const std::vector<FilterCase> cases = {
      {"displacement_move", set(0, 3, 0, 0, 0, 16, 0), filter},
      {"displacement_move", set(0, 0.4, 0, 2.5, 30, 12, 0), filter},
      // A blurred map: its two bodies' roundings, times the displacement,
      // show on sharp edges, so a small one.
      {"displacement_move", set(0, 1.5, 0, 1, -20, 20, 5), filter},
      {"displacement_move", set(0, 40, 0, 1, -20, 200, 0), filter},
      {"displacement_move", set(1, 100, 0, 0, 0, 16, 0), filter},
      {"displacement_move", set(1, -50, 40, 1, 10, 14, 0), filter},
      {"displacement_rotate", set(2, 25, 0, 0, 0, 16, 0), filter},
      {"displacement_rotate", set(2, -10, 0, -2, -45, 18, 0), filter},
      {"displacement_rotate", set(2, 300, 0, 0, 0, 16, 0), filter},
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
