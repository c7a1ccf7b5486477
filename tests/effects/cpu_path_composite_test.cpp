// The CPU bodies of the composites beside their shaders, in whole frames:
// objects drawn in place in every blend mode over a translucent frame, the
// partial filter's turned and softened mask, clipping with its preview
// colour, and the mask filter's turned mask.
#include <gtest/gtest.h>

#include <cmath>

#include "cpu_path.h"
#include "effects/builtin_effects.h"
#include "effects/builtin_list.h"
#include "effects/clip_filters.h"
#include "effects/color_filters.h"
#include "effects/outputs.h"
#include "effects/part_filters.h"
#include "filter_fixture.h"

namespace EffectsTesting {
namespace {

constexpr float kTolerance = kBodiesTolerance;

// A translucent frame with steps: what the composites blend with.
Picture steppedBackground(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [](std::int32_t x, std::int32_t y) {
    const float a = (x / 5 + y / 3) % 3 == 0 ? 0.0f : 0.25f + 0.3f * static_cast<float>((x / 5 + y / 3) % 3);
    return Rgba4{a * 0.8f, a * (0.1f + 0.01f * static_cast<float>(x)), a * 0.4f, a};
  });
}

// Every value of the two frames within the tolerance; the first misses reported.
void expectFrames(const Picture& cpu, const Picture& gpu) {
  ASSERT_EQ(cpu.rgba.size(), gpu.rgba.size());
  std::size_t misses = 0;
  for (std::size_t i = 0; i < cpu.rgba.size(); ++i) {
    if (std::fabs(cpu.rgba[i] - gpu.rgba[i]) <= kTolerance) continue;
    if (++misses <= 5) ADD_FAILURE() << "value " << i << ": cpu " << cpu.rgba[i] << ", device " << gpu.rgba[i];
  }
  EXPECT_EQ(misses, 0u);
}

class CpuPathCompositeFrames : public DrawingFrameTest {
 protected:
  void SetUp() override {
    DrawingFrameTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

TEST_F(CpuPathCompositeFrames, ObjectsInPlaceBlendAsOnTheDevice) {
  // Mode 0 is the plain copy at an opacity; the others compose against a
  // copy of the frame.
  for (std::int32_t mode = 0; mode <= 12; ++mode) {
    for (double x : {0.0, -7.0}) {
      SCOPED_TRACE(testing::Message() << "blend " << mode << " x " << x);
      resetScene(41, 27);
      addPicture(steppedBackground(41, 27), 0);
      auto object = addPicture(marginRectangle(21, 15), 1, Effect::SimpleOutput::kName);
      setSelect(*object->effects.at(1), L"合成モード", mode);
      setNumber(*object->effects.at(1), L"X", x);
      setNumber(*object->effects.at(1), L"透明度", 30);
      const auto [cpu, gpu] =
          bothBodies(mode == 0 ? "copy_offset_alpha" : "blend_compose_offset", [&] { return render(); });
      expectFrames(cpu, gpu);
    }
  }
}

TEST_F(CpuPathCompositeFrames, ThePartialFiltersMaskMixesAsOnTheDevice) {
  struct Case {
    double rotation, aspect, blur;
    bool invert;
  };
  for (const Case c : {Case{0, 0, 0, false}, Case{33, 50, 0, true}, Case{-70, -30, 4, false}}) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " aspect " << c.aspect << " blur " << c.blur);
    resetScene(48, 36);
    addPicture(steppedBackground(48, 36), 0);
    auto control = addControl(Effect::PartEffect::kName, 1);
    addControl(SolidFilter::kName, 2);
    auto& part = dynamic_cast<Effect::PartEffect&>(*control->effects.at(0));
    setNumber(part, L"X", 7);
    setNumber(part, L"Y", -4);
    setNumber(part, L"サイズ", 19);
    setNumber(part, L"回転", c.rotation);
    setNumber(part, L"縦横比", c.aspect);
    setNumber(part, L"ぼかし", c.blur);
    part.invert.value = c.invert;
    const auto [cpu, gpu] = bothBodies("part_mask", [&] { return render(); });
    expectFrames(cpu, gpu);
  }
}

TEST_F(CpuPathCompositeFrames, ClippingAndItsPreviewColourAsOnTheDevice) {
  resetScene(40, 16);
  addPicture(steppedBackground(40, 16), 0);
  // Whole-pixel edges: the mask holds alpha in 8 bits, where the two
  // bodies' roundings of a half-covered pixel may differ by a step.
  auto clip = addPicture(marginRectangle(12, 10), 1);
  setNumber(*clip->effects.at(1), L"X", -9);
  {
    Edit::UpdateSection section = edit().beginUpdate();
    clip->clipping = true;
  }
  addPicture(colourEdge(40, 16), 2);
  const auto [cpu, gpu] = bothBodies("copy_pair", [&] { return render(); });
  expectFrames(cpu, gpu);
  worker().visibleClippingObject = 1;
  const float mask[4] = {0, 0.5f, 0.25f, 0.5f};
  std::copy(mask, mask + 4, worker().clippingMaskColor);
  const auto [cpuPreview, gpuPreview] =
      bothBodies("mask_color", [&] { return render(Render::RenderTaskType::Preview); });
  worker().visibleClippingObject = 0;
  expectFrames(cpuPreview, gpuPreview);
}

class CpuPathMaskTest : public DrawingFilterTest {
 protected:
  void SetUp() override {
    DrawingFilterTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    useRegistry(&Effect::builtinEffects);
    masks_.emplace(context_);
  }
  void TearDown() override {
    masks_.reset();
    DrawingFilterTest::TearDown();
  }
  std::optional<BufferMasks> masks_;
};

TEST_F(CpuPathMaskTest, TheGradationsBlendModesAsOnTheDevice) {
  for (std::int32_t mode = 1; mode <= 12; ++mode) {
    SCOPED_TRACE(testing::Message() << "blend " << mode);
    const auto [cpu, gpu] = bothBodies("blend_compose", [&] {
      auto gradation = make<Effect::GradationFilter>();
      setNumber(*gradation, L"強さ", 80), setNumber(*gradation, L"角度", -40), setNumber(*gradation, L"幅", 7);
      gradation->blend.value = mode;
      return read(*gradation->filterVideo(context_, upload(steppedBackground(23, 15))));
    });
    expectPicture(cpu, gpu, kTolerance);
  }
}

TEST_F(CpuPathMaskTest, TheMaskFiltersTurnedMaskAsOnTheDevice) {
  auto filter = make<Effect::MaskFilter>();
  masks_->use("m", upload(checkerboard(5, 3)));
  filter->mask.setFilePath(L"*m");
  struct Case {
    double size, aspect, rotation, x, y;
  };
  for (const Case& c : {Case{16, 0, 0, 0, 0}, Case{12, 50, 30, 2, -1}, Case{21, -25, -90, 0.5, 3}}) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.aspect << " " << c.rotation);
    filter->size.setValue(c.size, 0), filter->aspect.setValue(c.aspect, 0), filter->rotation.setValue(c.rotation, 0);
    filter->x.setValue(c.x, 0), filter->y.setValue(c.y, 0);
    const auto [cpu, gpu] = bothBodies(
        "mask_luminance", [&] { return read(*filter->filterVideo(context_, upload(marginRectangle(24, 18)))); });
    expectPicture(cpu, gpu, kTolerance);
  }
}

}  // namespace
}  // namespace EffectsTesting
