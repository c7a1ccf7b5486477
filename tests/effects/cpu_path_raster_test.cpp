// The raster's passes on the CPU path: rows and columns, plain and random
// amplitudes, each giving the image its shader gives, driven through the
// filter made by the registry at a few frames, on pictures with sharp
// features.
#include <gtest/gtest.h>

#include "cpu_path.h"
#include "effects/distortion_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

class CpuPathRasterTest : public FilterTestOf<Effect::RasterFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    tables_.emplace();
    context_.scene = std::make_shared<Effect::SceneTiming>();
    context_.object = std::make_shared<Effect::ObjectTiming>();
    context_.object->end = 299;
  }
  void TearDown() override {
    tables_.reset();
    FilterTestOf::TearDown();
  }
  std::optional<LookupTablesInstalled> tables_;
};

TEST_F(CpuPathRasterTest, RowsAndColumnsGiveTheirShadersImages) {
  auto filter = make<Effect::RasterFilter>();
  const auto set = [&](double amplitude, double wavelength, double cycle, std::int32_t frame, bool vertical,
                       bool random) {
    return [=, this] {
      filter->width.setValue(amplitude, 0), filter->height.setValue(wavelength, 0), filter->cycle.setValue(cycle, 0);
      filter->vertical.value = vertical, filter->randomAmplitude.value = random;
      context_.frame = frame, context_.framePosition = frame;
    };
  };
  const std::vector<FilterCase> cases = {
      {"raster_horizontal", set(3, 12, 1, 0, false, false), filter},
      {"raster_horizontal", set(10, 7, 0.5, 7, false, false), filter},
      {"raster_horizontal", set(100, 100, 1, 3, false, false), filter},
      {"raster_vertical", set(10, 7, 0.5, 7, true, false), filter},
      {"raster_vertical", set(2, 3, -3, 2, true, false), filter},
      {"raster_horizontal_random", set(4, 9, -2, 11, false, true), filter},
      {"raster_horizontal_random", set(300, 5, 1, 0, false, true), filter},
      {"raster_vertical_random", set(6, 5, 1.5, 4, true, true), filter},
  };
  const std::pair<const char*, Picture> pictures[] = {{"one pixel", onePixel(11, 9)},
                                                      {"edge", colourEdge(14, 7)},
                                                      {"checkerboard", checkerboard(40, 36)},
                                                      {"margins", marginRectangle(13, 10)}};
  expectCasesOnBothBodies(cases, pictures, [&](Effect::EffectBase& effect, const Picture& picture) {
    return read(*effect.filterVideo(context_, upload(picture)));
  });
}

}  // namespace
}  // namespace EffectsTesting
