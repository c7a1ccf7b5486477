// Camera scripts run only where a camera's scope reaches them; a failing
// one logs a warning and the scope is drawn on.
#include <gtest/gtest.h>

#include "edit/scene.h"
#include "effects/camera_control.h"
#include "script_frame_fixture.h"

namespace ScriptTest {
namespace {

using CameraScriptTest = ScriptFrameTest;

TEST_P(CameraScriptTest, RunsOnlyInACameraScopeAndAFailureLetsTheScopeGoOn) {
  start({{"square.obj2", "obj.load('plane', obj.screen_w / 2, obj.screen_h / 2, 0xff0000)\n"},
         {"broken.cam2", "debug_print('ran')\nerror('camera broken')\n"}});
  const auto runs = [&] {
    std::size_t n = 0;
    for (const auto& entry : log_.ofType("SCRIPT")) n += entry.message == "ran" ? 1 : 0;
    return n;
  };
  const auto warnings = [&] {
    std::vector<std::string> out;
    for (const auto& entry : log_.ofType("WARN"))
      if (entry.tag == "Effect::CameraScript::preInputVideo") out.push_back(entry.message);
    return out;
  };
  for (const bool camera : {true, false}) {
    SCOPED_TRACE(camera ? "after a camera" : "without a camera");
    log_.clear();
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      section.getScene().clearAll();
    }
    if (camera) addObject(Effect::CameraControl::kName, 0);
    addObject(L"broken", 1);
    addObject(L"square", 2);
    expectColor(at(renderFrame(), 16, 16), {1, 0, 0, 1}, "the square drawn all the same");
    EXPECT_EQ(runs(), camera ? 1u : 0u);
    const auto lines = warnings();
    ASSERT_EQ(lines.size(), camera ? 1u : 0u);
    if (!camera) continue;
    EXPECT_NE(lines[0].find("script exception: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("camera broken"), std::string::npos) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, CameraScriptTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
}  // namespace ScriptTest
