// The placement the outputs report: their items added to the context's own
// placement, the flags of effects that placed the image already, the
// aspect, and the blend mode that "通常" leaves to earlier effects.
#include <gtest/gtest.h>

#include "effects/builtin_effects.h"
#include "frame_fixture.h"

namespace EffectsTesting {
namespace {

TEST(OutputViewTest, TheStandardDrawingAddsItsItemsToTheContext) {
  struct Case {
    const char* label;
    double aspect;
    std::int32_t itemBlend, contextBlend;
    bool keepPosition, keepTransform;
    float x, rotation, scaleX, scaleY;
    std::int32_t blend;
  };
  const Case cases[] = {
      {"items added", 0, 0, 0, false, false, 15, 40, 2, 2, 0},
      {"aspect 50 halves the width", 50, 0, 0, false, false, 15, 40, 1, 2, 0},
      {"aspect -50 halves the height", -50, 0, 0, false, false, 15, 40, 2, 1, 0},
      {"aspect 100 leaves no width", 100, 0, 0, false, false, 15, 40, 0, 2, 0},
      {"通常 keeps the context's mode", 0, 0, 5, false, false, 15, 40, 2, 2, 5},
      {"another mode replaces it", 0, 3, 5, false, false, 15, 40, 2, 2, 3},
      {"position kept", 0, 0, 0, true, false, 5, 40, 2, 2, 0},
      {"transform kept", 0, 0, 0, false, true, 15, 10, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Effect::VideoOutput output;
    setNumber(output, L"X", 10);
    setNumber(output, L"Z軸回転", 30);
    setNumber(output, L"拡大率", 200);
    setNumber(output, L"縦横比", c.aspect);
    setNumber(output, L"透明度", 25);
    setSelect(output, L"合成モード", c.itemBlend);
    Render::RenderObject context;
    context.ox = 5, context.rz = 10, context.alpha = 0.8f, context.blendMode = c.contextBlend;
    context.placementPositionDone = c.keepPosition;
    context.placementRestDone = c.keepTransform;
    const Effect::OutputView view = output.getOutputView(context);
    EXPECT_FLOAT_EQ(view.x, c.x);
    EXPECT_FLOAT_EQ(view.rotationZ, c.rotation);
    EXPECT_FLOAT_EQ(view.scaleX, c.scaleX);
    EXPECT_FLOAT_EQ(view.scaleY, c.scaleY);
    EXPECT_FLOAT_EQ(view.alpha, 0.6f);  // always applied
    EXPECT_EQ(view.blend, c.blend);
  }
}

TEST(OutputViewTest, TheBasicOutputRoundsItsPosition) {
  Effect::SimpleOutput output;
  setNumber(output, L"X", 10.5);
  setNumber(output, L"Y", -2.5);
  setNumber(output, L"拡大率", 50);
  Render::RenderObject context;
  const Effect::OutputView view = output.getOutputView(context);
  EXPECT_EQ(view.x, 11);
  EXPECT_EQ(view.y, -3);
  EXPECT_FLOAT_EQ(view.scaleX, 0.5f);
  EXPECT_FLOAT_EQ(view.scaleZ, 0.5f);
}

TEST(OutputViewTest, TheParticleEmitterAndTheCameraMoveTheContextByXYZ) {
  struct Case {
    const char* label;
    std::shared_ptr<Effect::EffectBase> effect;
    std::int32_t itemBlend;
    double transparency;
    std::int32_t blend;
    float alpha;
  };
  const Case cases[] = {
      {"particle output", std::make_shared<Effect::ParticleOutput>(), 0, 0, 5, 0.8f},
      {"particle output with a mode and transparency", std::make_shared<Effect::ParticleOutput>(), 30, 10, 23,
       0.8f * 0.999999f},
      {"camera control", std::make_shared<Effect::CameraControl>(), 0, 0, 5, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    setNumber(*c.effect, L"X", 10);
    setNumber(*c.effect, L"Y", -20);
    setNumber(*c.effect, L"Z", 30);
    if (c.itemBlend != 0) setSelect(*c.effect, L"合成モード", c.itemBlend);
    if (c.transparency != 0) setNumber(*c.effect, L"透過率", c.transparency);
    Render::RenderObject context;
    context.ox = 5, context.oy = 6, context.oz = 7, context.rz = 45, context.zoomX = 2;
    context.alpha = 0.8f, context.blendMode = 5;
    // An effect that placed the image already does not stop the emitter.
    context.placementPositionDone = true;
    const Effect::OutputView view = c.effect->getOutputView(context);
    EXPECT_FLOAT_EQ(view.x, 15);
    EXPECT_FLOAT_EQ(view.y, -14);
    EXPECT_FLOAT_EQ(view.z, 37);
    EXPECT_FLOAT_EQ(view.rotationZ, 45);
    EXPECT_FLOAT_EQ(view.scaleX, 2);
    EXPECT_EQ(view.blend, c.blend);
    EXPECT_FLOAT_EQ(view.alpha, c.alpha);
  }
}

}  // namespace
}  // namespace EffectsTesting
