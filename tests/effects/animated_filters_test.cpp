// Filters whose shaders loop to a bound read from their constants, or pick
// a branch by them, played with a parameter changing at every draw on the
// device: the software device must not build (and keep) the shader again
// for each draw, so a second round of the same draws leaves the heap where
// the first left it. The software device here builds a shader again only
// where it is large (over about a hundred values once optimised): the
// smaller passes (the blur's compute pass, mosaic, the key erosions, colour
// correction and shift, displacement, luminance key, ripple) are tied all
// the same, and their cases hold only against a device that builds more
// often.
#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "effects/builtin_effects.h"
#include "effects/builtin_list.h"
#include "filter_fixture.h"
#include "media/direct3d_service.h"

namespace EffectsTesting {
namespace {

// The lens blur's apertures are figures.
class AnimatedFiltersTest : public DrawingFilterTest {
 protected:
  void SetUp() override {
    DrawingFilterTest::SetUp();
    useRegistry(&Effect::builtinEffects);
  }
  LookupTablesInstalled tables_;  // the noise filter's table
};

Effect::EffectItem& itemOf(Effect::EffectBase& effect, const wchar_t* name) {
  for (Effect::EffectItem* item : effect.items)
    if (item->name == name) return *item;
  throw std::invalid_argument("no such item");
}

using Change = std::function<void(Effect::EffectBase&, int draw)>;

// The number item at first + step × (draw mod count).
Change stepping(const wchar_t* name, double first, double step, int count = 1000) {
  return [=](Effect::EffectBase& effect, int draw) {
    itemOf(effect, name).to<Effect::EffectItemNumber>().setValue(first + step * (draw % count), 0);
  };
}

// The choice of a select item: 1 + (draw mod count).
Change choosing(const wchar_t* name, int count) {
  return [=](Effect::EffectBase& effect, int draw) {
    itemOf(effect, name).to<Effect::EffectItemSelect>().value = 1 + draw % count;
  };
}

// A key colour where the picture has one, so that the keys have an edge.
std::function<void(Effect::EffectBase&)> keyColour(const wchar_t* name) {
  return [=](Effect::EffectBase& effect) {
    auto& colour = itemOf(effect, name).to<Effect::EffectItemColor>();
    colour.unset = false;
    colour.red = 0, colour.green = 64, colour.blue = 128;
  };
}

double heapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

TEST_F(AnimatedFiltersTest, AParameterChangingAtEveryDrawLeavesTheHeapLevelOnTheDevice) {
  struct Case {
    const wchar_t* effect;
    const char* shader;  // the pass whose loop or branch the constants feed
    Change change;
    std::function<void(Effect::EffectBase&)> setUp = {};
  };
  const Case cases[] = {
      {Effect::BevelFilter::kName, "bevel", stepping(L"幅", 1, 1)},
      {Effect::BlurFilter::kName, "radial_blur", stepping(L"範囲", 2, 1)},
      {Effect::BokehFilter::kName, "bokeh_gather_zero", stepping(L"範囲", 1, 1)},
      {Effect::NoiseReductionFilter::kName, "noise_reduction", stepping(L"しきい値", 0, 5)},
      {Effect::LightFilter::kName, "light_vertical_inverse_alpha", stepping(L"拡散", 1, 1),
       [](Effect::EffectBase& e) { itemOf(e, L"逆光").to<Effect::EffectItemCheck>().value = true; }},
      // A twentieth and less: many taps a pixel.
      {Effect::ResizeFilter::kName, "resize", stepping(L"拡大率", 5, 1, 5)},
      // The wider ones by compute passes.
      {Effect::BokashiFilter::kName, "blur_vertical_expand", stepping(L"範囲", 2, 3)},
      {Effect::MosaicFilter::kName, "shrink_vertical", stepping(L"サイズ", 1, 1)},
      {Effect::ChromaKeyFilter::kName, "chroma_key_combine_erode", stepping(L"境界補正", 1, 1, 8),
       keyColour(L"基準色")},
      {Effect::ColorKeyFilter::kName, "color_key_erode", stepping(L"境界補正", 1, 1), keyColour(L"基準色")},
      {Effect::ColorChangeFilter::kName, "color_change_erode", stepping(L"境界補正", 1, 1, 8),
       keyColour(L"変換前の色")},
      {Effect::GradationFilter::kName, "gradation", stepping(L"幅", 10, 10)},
      // The blend modes of the gradation over the picture: each draw another.
      {Effect::GradationFilter::kName, "blend_compose", choosing(L"合成モード", 12)},
      {Effect::NoiseFilter::kName, "noise", stepping(L"しきい値", 0, 3)},
  };
  constexpr int kDraws = 16;
  const Picture picture = marginRectangle(24, 20);
  Platform::Gpu::Device& device = *Media::Direct3DService::Get()->device;
  Platform::Gpu::Context& gpu = *Media::Direct3DService::Get()->context;
  struct DeviceOnly {
    Platform::Gpu::Device& device;
    explicit DeviceOnly(Platform::Gpu::Device& d) : device(d) { device.setHostKernels(false); }
    ~DeviceOnly() { device.setHostKernels(true); }
  } deviceOnly{device};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shader);
    const auto effect = Effect::EffectService::Get()->createEffect(c.effect);
    ASSERT_TRUE(effect);
    if (c.setUp) c.setUp(*effect);
    const auto round = [&] {
      for (int draw = 0; draw < kDraws; ++draw) {
        c.change(*effect, draw);
        const auto out = effect->filterVideo(context_, upload(picture));
        ASSERT_TRUE(out);
        ASSERT_GT(read(*out).width, 0);
      }
      // Images kept for reuse are not what is measured.
      device.reclaimMemory();
    };
    gpu.resetPassCounts();
    round();
    const double before = heapBytes();
    round();
    EXPECT_LT(heapBytes() - before, 2.0 * (1 << 20));
    const auto counts = gpu.passCounts();
    const auto ran = counts.find(c.shader);
    ASSERT_NE(ran, counts.end()) << [&] {
      std::string names;
      for (const auto& [name, count] : counts) names += name + " ";
      return names;
    }();
    EXPECT_GT(ran->second.device, 0u);
    EXPECT_EQ(ran->second.host, 0u);
  }
}

}  // namespace
}  // namespace EffectsTesting
