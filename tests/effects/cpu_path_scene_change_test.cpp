// The scene changes' slices, moves and random lines on the CPU path: whole
// frames of a scene change between two pictures with sharp features, each
// the frame its shaders give.
#include <gtest/gtest.h>

#include <optional>

#include "cpu_path.h"
#include "effects/builtin_effects.h"
#include "filter_fixture.h"
#include "frame_fixture.h"

namespace EffectsTesting {
namespace {

constexpr std::int32_t kW = 31, kH = 17, kLength = 4;

class CpuPathSceneChangeFrames : public DrawingFrameTest {
 protected:
  void SetUp() override {
    DrawingFrameTest::SetUp();
    if (!cpuPath()) GTEST_SKIP() << "the device renders on the GPU path";
    tables_.emplace();
  }
  void TearDown() override {
    tables_.reset();
    DrawingFrameTest::TearDown();
  }
  // The before picture on frames 0 ... 9, the current one from 10 on, the
  // scene change over frames 10 ... 13 above them.
  Effect::SceneChange& setUpChange() {
    resetScene(kW, kH);
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    auto first = section.getScene().createObject(PictureInput::kName, 0, 0, 9);
    dynamic_cast<PictureInput&>(*first->effects.at(0)).picture = marginRectangle(kW, kH);
    auto second = section.getScene().createObject(PictureInput::kName, 0, 10, 99);
    dynamic_cast<PictureInput&>(*second->effects.at(0)).picture = colourEdge(kW, kH);
    auto change = section.getScene().createObject(Effect::SceneChange::kName, 1, 10, 9 + kLength);
    return dynamic_cast<Effect::SceneChange&>(*change->effects.at(0));
  }
  std::optional<LookupTablesInstalled> tables_;
};

TEST_F(CpuPathSceneChangeFrames, SlicesMovesAndRandomLinesGiveTheirShadersFrames) {
  struct Case {
    const char* shader;
    std::int32_t type;
    bool vertical, reverse;
    std::int32_t angle, divide;
  };
  for (const Case& c :
       {Case{"scene_change_slice", 3, false, false, 0, 12}, Case{"scene_change_slice", 3, true, true, 0, 5},
        Case{"scene_change_random_line", 4, false, false, 0, 6},
        Case{"scene_change_random_line", 4, true, false, 0, 1000}, Case{"scene_change_offset", 5, false, false, 30, 5},
        Case{"scene_change_offset", 5, false, true, 90, 5}, Case{"scene_change_offset", 6, true, true, 0, 5}}) {
    Effect::SceneChange& change = setUpChange();
    setSelect(change, L"種類", c.type);
    setNumber(change, L"角度", c.angle);
    setNumber(change, L"分割数", c.divide);
    change.vertical.value = c.vertical;
    change.reverse.value = c.reverse;
    for (const std::int32_t k : {1, 2, kLength}) {
      SCOPED_TRACE(testing::Message() << c.shader << " type " << c.type << (c.vertical ? " vertical" : "")
                                      << (c.reverse ? " reverse" : "") << " at " << k << "/" << kLength);
      const auto [cpu, gpu] = bothBodies(c.shader, [&] { return render(Render::RenderTaskType::Other, 9 + k); });
      expectBodies(cpu, gpu);
    }
  }
}

}  // namespace
}  // namespace EffectsTesting
