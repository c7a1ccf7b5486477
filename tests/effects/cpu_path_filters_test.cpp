// The passes of the filters built on the blur and of the other image
// filters on the CPU path: each gives the image its shader gives, driven
// through the filters made by the registry with a few settings, on
// pictures with sharp features.
#include <gtest/gtest.h>

#include <functional>

#include "cpu_path.h"
#include "effects/border_filters.h"
#include "effects/directional_blurs.h"
#include "effects/edge_filters.h"
#include "effects/glow_filters.h"
#include "effects/light_filters.h"
#include "effects/mosaic_filters.h"
#include "effects/noise_filter.h"
#include "effects/outputs.h"
#include "effects/transition_filters.h"
#include "filter_fixture.h"
#include "input_fixture.h"
#include "support/stand_in_effect.h"

namespace EffectsTesting {
namespace {

// A soft bright spot over a dimmer translucent field, with transparent
// margins: the glows find light, the keys of alpha find edges.
Picture spot(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
    if (x < 2 || y < 1 || x >= width - 2 || y >= height - 1) return Rgba4{0, 0, 0, 0};
    const float dx = static_cast<float>(x - width / 2), dy = static_cast<float>(y - height / 2);
    const float light = std::max(0.0f, 1 - (dx * dx + dy * dy) / 30);
    const float a = 0.6f + 0.4f * light;
    return Rgba4{a * (0.3f + 0.7f * light), a * (0.2f + 0.8f * light), a * 0.4f, a};
  });
}

class CpuPathFiltersTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

TEST_F(CpuPathFiltersTest, BlurBuiltAndImageFilterPassesGiveTheirShadersImages) {
  auto light = make<Effect::LightFilter>();
  auto borderBlur = make<Effect::BorderBlurFilter>();
  auto glow = make<Effect::GlowFilter>();
  auto diffusion = make<Effect::DiffusionFilter>();
  auto direction = make<Effect::BlurDirectionFilter>();
  auto radial = make<Effect::BlurFilter>();
  auto border = make<Effect::BorderFilter>();
  auto bevel = make<Effect::BevelFilter>();
  auto edge = make<Effect::EdgeFilter>();
  auto shape = make<Effect::ShapeFilter>();
  auto reduction = make<Effect::NoiseReductionFilter>();
  auto mosaic = make<Effect::MosaicFilter>();
  auto deinterlace = make<Effect::DeinterlaceFilter>();
  const std::vector<FilterCase> cases = {
      {"light_vertical_expand_alpha", [] {}, light},
      {"light_horizontal_expand", [] {}, light},
      {"light_vertical_inverse_alpha", [&] { light->backLight.value = true, light->spread.setValue(6, 0); }, light},
      {"light_horizontal", [&] { light->ratio.setValue(40, 0); }, light},
      {"light_vertical_alpha", [&] { light->backLight.value = false; }, light},
      {"border_blur_fade", [] {}, borderBlur},
      {"border_blur_horizontal", [&] { borderBlur->alphaBoundary.value = true, borderBlur->aspect.setValue(30, 0); }, borderBlur},
      {"border_blur_vertical", [] {}, borderBlur},
      {"border_blur_combine", [] {}, borderBlur},
      // The light is drawn at 32 times the strength, in half floats: a step
      // of the working format there shows in the glow, so a weak glow.
      {"extract_light", [&] { glow->threshold.setValue(40, 0), glow->strength.setValue(4, 0); }, glow},
      {"glow_ray", [] {}, glow},
      {"glow_ray", [&] { glow->shape.value = 6, glow->spread.setValue(7, 0), glow->angle.setValue(-30, 0); }, glow},
      {"diffusion", [] {}, diffusion},
      {"direction_blur", [&] { direction->range.setValue(6, 0); }, direction},
      {"direction_blur", [&] { direction->angle.setValue(120, 0), direction->fixedSize.value = true; }, direction},
      {"radial_blur", [&] { radial->range.setValue(12, 0); }, radial},
      {"radial_blur", [&] { radial->x.setValue(4, 0), radial->y.setValue(-3, 0); }, radial},
      {"border_direct_color", [] {}, border},
      {"border_direct_color", [&] { border->size.setValue(2, 0), border->blur.setValue(0, 0); }, border},
      {"border_sampled_color", [&] { border->size.setValue(45, 0), border->blur.setValue(20, 0); }, border},
      {"bevel", [] {}, bevel},
      {"bevel", [&] { bevel->width.setValue(2, 0), bevel->angle.setValue(-120, 0); }, bevel},
      {"edge_luminance", [] {}, edge},
      {"edge_alpha", [&] { edge->luminanceEdges.value = false, edge->alphaEdges.value = true; }, edge},
      {"edge_color", [&] { edge->alphaEdges.value = false, edge->threshold.setValue(10, 0); }, edge},
      {"sharpen", [] {}, shape},
      {"noise_reduction", [] {}, reduction},
      {"noise_reduction", [&] { reduction->range.setValue(4, 0), reduction->threshold.setValue(150, 0); }, reduction},
      {"mosaic_block", [] {}, mosaic},
      {"mosaic_block", [&] { mosaic->size.setValue(3, 0); }, mosaic},
      {"deinterlace", [] {}, deinterlace},
      {"deinterlace", [&] { deinterlace->method.value = 1; }, deinterlace},
      {"deinterlace", [&] { deinterlace->method.value = 2; }, deinterlace},
  };
  const std::pair<const char*, Picture> pictures[] = {{"spot", spot(21, 15)},
                                                      {"one pixel", onePixel(11, 9)},
                                                      {"edge", colourEdge(14, 7)},
                                                      {"margins", marginRectangle(13, 10)}};
  expectCasesOnBothBodies(cases, pictures, [&](Effect::EffectBase& filter, const Picture& picture) {
    return read(*filter.filterVideo(context_, upload(picture)));
  });
}

class CpuPathNoiseTest : public FilterTestOf<Effect::NoiseFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    tables_.emplace();
    context_.scene = std::make_shared<Effect::SceneTiming>();
    context_.object = std::make_shared<Effect::ObjectTiming>();
    context_.object->end = 299;
    context_.frame = 12, context_.framePosition = 12;
  }
  void TearDown() override {
    tables_.reset();
    FilterTestOf::TearDown();
  }
  std::optional<LookupTablesInstalled> tables_;
};

TEST_F(CpuPathNoiseTest, NoiseGivesItsShadersImage) {
  auto filter = make<Effect::NoiseFilter>();
  const Picture picture = marginRectangle(37, 29);
  for (std::int32_t type = 0; type <= 5; ++type) {
    for (const auto& [cycle, threshold, change] : {std::tuple{1.0, 0.0, 0.0}, std::tuple{3.5, 30.0, 40.0}}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " cycle " << cycle << " threshold " << threshold);
      filter->type.value = type;
      filter->cycleX.setValue(cycle, 0), filter->cycleY.setValue(cycle * 0.7, 0);
      filter->threshold.setValue(threshold, 0), filter->changeSpeed.setValue(change, 0);
      filter->speedX.setValue(change, 0);
      const auto [cpu, gpu] = bothBodies("noise", [&] { return read(*filter->filterVideo(context_, upload(picture))); });
      expectBodies(cpu, gpu);
    }
  }
}

constexpr Effect::BuiltinEffect kPatternEffects[] = {
    TestSupport::builtinRow<PictureInput>(), TestSupport::builtinRow<Effect::VideoOutput>(),
    TestSupport::builtinRow<Effect::BorderFilter>(), TestSupport::builtinRow<Effect::BokashiFilter>()};

// Pattern images come through the image cache, so whole frames.
class CpuPathPatternTest : public InputSceneTest {
 protected:
  CpuPathPatternTest() : InputSceneTest([] { return std::span<const Effect::BuiltinEffect>(kPatternEffects); }) {}
  void SetUp() override {
    InputSceneTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

TEST_F(CpuPathPatternTest, BorderPatternsGiveTheirShadersImages) {
  TestSupport::TempDir dir;
  const auto file = dir.path() / "pattern.png";
  TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=3x2:d=1,format=rgba,geq=r='X*100':g='Y*200':b='50':a='155+Y*100'",
                          "-frames:v", "1", file.string()});
  resetScene(72, 64);
  auto object = place(PictureInput::kName, 0, 0, 99);
  auto filter = Effect::EffectService::Get()->createEffect(Effect::BorderFilter::kName);
  auto& border = dynamic_cast<Effect::BorderFilter&>(*filter);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    dynamic_cast<PictureInput&>(*object->effects.at(0)).picture = marginRectangle(9, 8);
    object->effects.push_back(filter);
    border.pattern.path = file.wstring();
  }
  for (const auto& [shader, size] : {std::pair{"border_direct_pattern", 3}, std::pair{"border_sampled_pattern", 45}}) {
    SCOPED_TRACE(shader);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      border.size.setValue(size, 0);
    }
    const auto [cpu, gpu] = bothBodies(shader, [] {
      const Frame frame = shown(0);
      return Picture{frame.width, static_cast<std::int32_t>(frame.rgba.size() / 4 / frame.width), frame.rgba};
    });
    expectBodies(cpu, gpu);
  }
}

}  // namespace
}  // namespace EffectsTesting
