// Coloured polygons that a script draws under a camera, lit and unlit, on
// the CPU path beside the device: the same frame whichever body ran the
// camera's coloured passes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effects/builtin_effects.h"
#include "media/direct3d_service.h"
#include "script_frame_fixture.h"

namespace ScriptTest {
namespace {

class CpuPathCameraScriptTest : public ScriptFrameTest {
 protected:
  void SetUp() override {
    if (!service().device->adapterInfo().hostRendering) GTEST_SKIP() << "the device renders on the GPU path";
  }
};

// Triangles of straight colours in 3-D: one crossing another, one with a
// translucent corner, one seen from behind; then a quad per record.
const char kPolygons[] =
    "obj.drawpoly({{-20,-16,-300, 1,0.2,0.1,1}, {18,-12,-250, 0.1,0.8,0.3,1}, {-4,18,-350, 0.2,0.3,1,1},"
    " {-18,10,-260, 0.9,0.9,0.2,1}, {16,14,-340, 0.5,0.1,0.7,0.5}, {6,-18,-300, 0.3,0.7,0.9,1},"
    " {-10,-6,-200, 0.6,0.4,0.2,1}, {-16,8,-220, 0.6,0.4,0.2,1}, {4,2,-180, 0.2,0.4,0.6,1}}, 3)\n"
    "obj.drawpoly({{0,0,-100, 8,0,-110, 8,8,-120, 0,8,-110,  1,0,0,0.7, 0,1,0,1, 0,0,1,1, 1,1,1,0.3}})\n";

TEST_P(CpuPathCameraScriptTest, ColouredPolygonsUnderACameraGiveTheShadersImages) {
  start({{"polygons.obj2", kPolygons}}, 48);
  Platform::Gpu::Context& context = *service().context;
  for (const bool lit : {false, true}) {
    SCOPED_TRACE(lit ? "lit" : "unlit");
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      section.getScene().clearAll();
    }
    addObject(Effect::CameraControl::kName, 0);
    if (lit) {
      // A filter object of the light alone.
      auto light = addObject(L"polygons", 1);
      auto effect = Effect::EffectService::Get()->createEffect(Effect::CameraLight::kName);
      ASSERT_NE(effect, nullptr);
      Edit::UpdateSection section = edit().beginUpdate();
      light->effects = {effect};
    }
    addObject(L"polygons", 2);
    const char* shader = lit ? "object_color_lighting" : "object_color_depth";
    context.resetPassCounts();
    const std::vector<float> cpu = renderFrame();
    auto counts = context.passCounts();
    EXPECT_GT(counts[shader].host, 0u);
    EXPECT_EQ(counts[shader].device, 0u);
    if (lit) {
      EXPECT_GT(counts["lighting_pass"].host, 0u);
    }
    service().device->setHostKernels(false);
    context.resetPassCounts();
    const std::vector<float> device = renderFrame();
    service().device->setHostKernels(true);
    EXPECT_GT(context.passCounts()[shader].device, 0u);
    ASSERT_EQ(cpu.size(), device.size());
    int misses = 0, drawn = 0;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
      drawn += cpu[i] != 0;
      if (std::fabs(cpu[i] - device[i]) <= 2e-3f * std::max(1.0f, std::fabs(device[i]))) continue;
      if (++misses <= 8) ADD_FAILURE() << "value " << i << ": " << cpu[i] << " vs " << device[i];
    }
    EXPECT_EQ(misses, 0);
    EXPECT_GT(drawn, 400);
  }
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, CpuPathCameraScriptTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
