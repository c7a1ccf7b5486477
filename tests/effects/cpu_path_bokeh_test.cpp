// The lens blur's gathers on the CPU path: direct, with transparent or
// clamped edges, and from the downscaled image for wide apertures, each
// giving the image its shader gives, driven through the filter made by
// the registry with a few figures, on pictures with sharp features.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/bokeh_filter.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class CpuPathBokehTest : public DrawingFilterTest {
 protected:
  void SetUp() override {
    DrawingFilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

TEST_F(CpuPathBokehTest, GathersGiveTheirShadersImages) {
  auto lens = make<Effect::BokehFilter>();
  const auto set = [&](double range, std::int32_t figure, bool keep, double light) {
    return [=] {
      lens->range.setValue(range, 0), lens->shape.value = figure, lens->fixedSize.value = keep;
      lens->light.setValue(light, 0);
    };
  };
  const std::vector<FilterCase> cases = {
      {"bokeh_gather_zero", set(5, 1, false, 32), lens},     {"bokeh_gather_zero", set(2, 3, false, 0), lens},
      {"bokeh_gather_clamp", set(3, 6, true, 32), lens},     {"bokeh_gather_clamp", set(1, 0, true, 10), lens},
      {"bokeh_gather_sampled", set(40, 1, false, 32), lens}, {"bokeh_gather_sampled", set(45, 3, true, 0), lens},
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
