// The colour filters' and keys' passes on the CPU path: each gives the
// image its shader gives, driven through the filters made by the registry
// with a few settings, on pictures with sharp features.
#include <gtest/gtest.h>

#include <functional>

#include "cpu_path.h"
#include "effects/color_filters.h"
#include "effects/filter_passes.h"
#include "effects/key_filters.h"
#include "effects/transforms.h"
#include "filter_fixture.h"
#include "media/transition_list.h"

namespace EffectsTesting {
namespace {

void setColor(Effect::EffectItemColor& item, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  item.red = r, item.green = g, item.blue = b;
  item.unset = false;
}

// Hues around the circle and greys, opaque, translucent and transparent,
// one column of the keys' green.
Picture hues(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
    if (y == 0 || x == width - 1) return Rgba4{0, 0, 0, 0};
    const float a = y % 3 == 2 ? 0.5f : 1.0f;
    if (x == 1) return Rgba4{0.1f * a, 0.8f * a, 0.15f * a, a};
    const float t = static_cast<float>(x) / static_cast<float>(width) * 6.2831853f;
    const float g = static_cast<float>(y) / static_cast<float>(height);
    const Rgba4 c{0.5f + 0.45f * std::cos(t) * g, 0.5f + 0.45f * std::cos(t - 2.1f) * g,
                  0.5f + 0.45f * std::cos(t + 2.1f) * g, a};
    return Rgba4{c[0] * a, c[1] * a, c[2] * a, a};
  });
}

class CpuPathColourTest
    : public FilterTestOf<Effect::ColorFilter, Effect::MonochromeFilter, Effect::ColorShiftFilter,
                          Effect::GradationFilter, Effect::BasicInvert, Effect::ChromaKeyFilter, Effect::ColorKeyFilter,
                          Effect::ColorChangeFilter, Effect::LuminanceKeyFilter> {
 protected:
  void SetUp() override {
    FilterTestOf::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }

  Picture filtered(Effect::EffectBase& filter, const Picture& picture) {
    return read(*filter.filterVideo(context_, upload(picture)));
  }
};

TEST_F(CpuPathColourTest, ColourAndKeyPassesGiveTheirShadersImages) {
  auto correction = make<Effect::ColorFilter>();
  auto monochrome = make<Effect::MonochromeFilter>();
  auto shift = make<Effect::ColorShiftFilter>();
  auto gradation = make<Effect::GradationFilter>();
  auto invert = make<Effect::BasicInvert>();
  auto chroma = make<Effect::ChromaKeyFilter>();
  auto colourKey = make<Effect::ColorKeyFilter>();
  auto change = make<Effect::ColorChangeFilter>();
  auto luminance = make<Effect::LuminanceKeyFilter>();
  setColor(chroma->key, 25, 204, 38);
  setColor(colourKey->key, 25, 204, 38);
  setColor(change->before, 25, 204, 38);
  setColor(change->after, 230, 120, 20);
  const std::vector<FilterCase> cases = {
      {"color_correction", [] {}, correction},
      {"color_correction", [&] {
         correction->hue.setValue(75, 0), correction->saturation.setValue(150, 0), correction->contrast.setValue(130, 0);
         correction->saturate.value = false;
       }, correction},
      {"monochrome", [] {}, monochrome},
      {"monochrome", [&] { monochrome->keepLuminance.value = false, monochrome->strength.setValue(60, 0); }, monochrome},
      {"color_shift", [] {}, shift},
      {"color_shift", [&] { shift->type.value = 4, shift->angle.setValue(33, 0), shift->shift.setValue(2.5, 0); }, shift},
      {"gradation", [] {}, gradation},
      {"gradation", [&] { gradation->shape.value = 1, gradation->width.setValue(6, 0); }, gradation},
      {"gradation", [&] { gradation->shape.value = 2, gradation->angle.setValue(30, 0); }, gradation},
      {"gradation", [&] { gradation->shape.value = 3, gradation->centerX.setValue(2, 0); }, gradation},
      {"invert_flip", [&] { invert->flipHorizontal.value = true; }, invert},
      {"invert_flip", [&] { invert->flipHorizontal.value = false, invert->flipVertical.value = true; }, invert},
      {"invert_luminance_hue", [&] { invert->flipVertical.value = false, invert->invertLuminance.value = true; }, invert},
      {"invert_luminance_hue", [&] { invert->invertHue.value = true; }, invert},
      {"chroma_key_map", [] {}, chroma},
      {"chroma_key_combine_erode", [] {}, chroma},
      {"chroma_key_combine", [&] {
         chroma->edge.setValue(0, 0), chroma->correctColor.value = true, chroma->correctTransparency.value = true;
       }, chroma},
      {"color_key_mask", [&] { colourKey->edge.setValue(0, 0); }, colourKey},
      {"color_key_erode", [&] { colourKey->edge.setValue(2, 0); }, colourKey},
      {"color_change_erode", [] {}, change},
      {"color_change", [&] { change->edge.setValue(0, 0), change->correctColor.value = true; }, change},
      {"luminance_key", [] {}, luminance},
      {"luminance_key", [&] { luminance->mode.value = 4, luminance->range.setValue(0, 0); }, luminance},
      {"luminance_key", [&] { luminance->mode.value = 2, luminance->luminance.setValue(1500, 0); }, luminance},
  };
  const std::pair<const char*, Picture> pictures[] = {{"hues", hues(24, 9)},
                                                      {"one pixel", onePixel(11, 9)},
                                                      {"edge", colourEdge(14, 7)},
                                                      {"margins", marginRectangle(13, 10)}};
  expectCasesOnBothBodies(cases, pictures, [&](Effect::EffectBase& filter, const Picture& picture) {
    return filtered(filter, picture);
  });
}

// Passes of the shader list that the transitions draw.
TEST_F(CpuPathColourTest, ShaderListPassesGiveTheirShadersImages) {
  namespace Passes = Effect::Passes;
  const Picture picture = hues(20, 12);
  for (const auto& [minimum, maximum, scale] : {std::tuple{0.2f, 0.7f, 1.0f}, std::tuple{-0.3f, 0.4f, 1.6f}}) {
    SCOPED_TRACE(testing::Message() << "luminance mask " << minimum << " " << maximum << " " << scale);
    const auto [cpu, gpu] = bothBodies("luminance_mask", [&] {
      auto source = upload(picture);
      auto mask = Passes::makeImage(17, 13);
      const auto lock = Passes::lock();
      Passes::bindSampler(1);
      const Resource::LuminanceMaskConstants k{minimum, maximum, scale, scale * 0.8f};
      Passes::shaders().luminanceMask.drawInputConstant(*mask, *source, &Passes::constant16(k));
      return read(*mask);
    });
    expectBodies(cpu, gpu);
  }
  const Picture bright = makePicture(9, 5, [](std::int32_t x, std::int32_t y) {
    return Rgba4{0.4f * static_cast<float>(x) - 1, 1.5f, 0.2f * static_cast<float>(y), 0.3f * static_cast<float>(x)};
  });
  const auto [cpu, gpu] = bothBodies("saturate", [&] {
    auto source = upload(bright);
    return read(*Passes::drawNew(Passes::shaders().saturate, *source, 9, 5, nullptr));
  });
  expectBodies(cpu, gpu);
}

}  // namespace
}  // namespace EffectsTesting
