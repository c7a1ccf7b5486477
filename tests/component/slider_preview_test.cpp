// A slider of the object settings window dragged over a frame that takes
// far longer to draw than an edit waits for it: the preview keeps showing
// frames of the values the hand has reached while the steps keep coming,
// none of them given up half drawn, the data follows the hand, and the
// value left at the release is drawn and is one undo step. The frame is a
// custom object whose script, from a track value of 1 on, runs a second or
// two of wall-clock time (at 0 it costs nothing, so the first frame of the
// drag costs far more than the one before), then fills the scene with a
// red of its track value and a green of how many times it has run, so the
// preview's pixels say which value it was drawn with and whether a run was
// given up before it; it is drawn on both render paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/effect_setting.h"
#include "component/number_row.h"
#include "component/setting_component.h"
#include "edit/scene.h"
#include "media/direct3d_service.h"
#include "platform/ui/synthetic_input.h"
#include "preview_fixture.h"
#include "plugin/trust_module_service.h"
#include "script/script_service.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "undo/undo_service.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;
using namespace std::chrono_literals;

// Busy until the wall clock's second has turned twice: 1 to 2 s a frame,
// however loaded the machine is.
constexpr const char* kSlowScript =
    "--script:lua\n"
    "--track0:Red,0,255,0,1\n"
    "runs = (runs or 0) + 1\n"
    "if obj.track0 > 0 then\n"
    "  local t = os.time()\n"
    "  while os.time() - t < 2 do end\n"
    "end\n"
    "obj.load('plane', 64, 36, math.floor(obj.track0 + 0.5) * 65536 + runs % 256 * 256)\n";

// The render path is chosen as the device starts; the trust list and the
// script engine start in the data folder before the registry, so that its
// scan takes the script, and end after it.
struct PathAndScriptsFirst : ::testing::WithParamInterface<const char*> {
  TestSupport::ScopedEnv path{"TAVREN_RENDER_PATH", GetParam()};
  std::optional<System::ServiceReference<Plugin::TrustModuleService>> trust;
  std::optional<System::ServiceReference<Plugin::ScriptService>> scripts;
};

class SliderPreviewTest : public PathAndScriptsFirst, public PreviewFixture {
 protected:
  SliderPreviewTest()
      : PreviewFixture("w=1280\r\nh=800\r\n", [this] {
          TestSupport::writeFile(folders_.appData() / "Script" / "slow.obj2", kSlowScript);
          TestSupport::writeFile(folders_.appData() / "module.ini", "[slow.obj2]\r\ntrust=1\r\n");
          trust.emplace();
          scripts.emplace();
        }) {
    resetScene(64, 36);
    setting_ = std::make_unique<Component::SettingComponent>();
    service().updateLayout();
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = true;
      object_ = section.getScene().createObject(L"slow", 0, 0, 99);
    }
    edit().setFocusObject(object_);
    setting_->procMove();
    setting_->procPaint();
    const std::weak_ptr<SliderPreviewTest*> alive = self_;
    Event::EventService::Get()->onRenderVideo.add([alive](Render::RenderTaskType type, int) {
      const auto self = alive.lock();
      if (!self || type != Render::RenderTaskType::Preview) return;
      // The hand and the data as the frame reaches the screen.
      SliderPreviewTest& test = **self;
      test.shown_.push_back({test.pixel() >> 16 & 0xff, test.slider().value, test.applied(), test.pixel() >> 8 & 0xff});
    });
  }
  ~SliderPreviewTest() override {
    self_.reset();
    setting_.reset();
  }

  struct Shown {
    std::int32_t drawn;    // the red of the frame on the screen
    std::int32_t hand;     // what the slider showed then
    std::int32_t applied;  // what the data held then
    std::int32_t runs;     // the script's runs, its own included, modulo 256
  };

  Effect::EffectItemNumber& trackItem() {
    for (Effect::EffectItem* item : object_->effects.front()->items)
      if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) return *number;
    throw std::logic_error("no track");
  }
  Control::SliderInputControl& slider() {
    for (const auto& panel : setting_->panels)
      if (auto* row = dynamic_cast<Component::EffectItemNumberControl*>(panel->findItemControl(&trackItem())))
        return row->startSlider;
    throw std::logic_error("no row");
  }
  std::int32_t applied() {
    const Effect::EffectItemNumber& item = trackItem();
    return static_cast<std::int32_t>(std::lround(static_cast<double>(item.values[0]) / item.denominator));
  }
  // Off the centre, where the focus object's anchors are drawn.
  std::int32_t pixel() {
    const Window::Rect& area = preview().canvas.frameArea.fullRect;
    return static_cast<std::int32_t>(areaPixel(area.width / 4, area.height / 3));
  }
  std::size_t undoCount() const {
    const Undo::UndoHistory* history = Undo::UndoService::Get()->history;
    return history != nullptr ? history->groups.size() - history->undoneCount : 0;
  }

  std::shared_ptr<SliderPreviewTest*> self_ = std::make_shared<SliderPreviewTest*>(this);
  std::unique_ptr<Component::SettingComponent> setting_;
  std::shared_ptr<Edit::Object> object_;
  std::vector<Shown> shown_;
};

TEST_P(SliderPreviewTest, FramesOfTheHandsValuesAreShownWhileTheSliderMoves) {
  ASSERT_EQ(Media::Direct3DService::Get()->device->adapterInfo().hostRendering, std::string(GetParam()) == "cpu");
  // The frames the set-up asked for, drawn and shown before the drag.
  ASSERT_TRUE(showFrame(0));
  render().videoWorker.getRequestThread().flush();
  ASSERT_TRUE(pumpUntil([&] { return !shown_.empty() && shown_.back().drawn == 0; }));
  std::int32_t runs = shown_.back().runs;
  shown_.clear();
  const std::size_t undoBefore = undoCount();

  const Window::Rect r = slider().fullRect;
  const std::int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
  const Platform::Ui::HWND window = service().getWindow();
  S::mouseMove(window, x, y);
  S::mousePress(window, Platform::Ui::WM_LBUTTONDOWN, x, y);
  // A step to the right every few tens of milliseconds, far faster than a
  // frame is drawn, until three frames have been shown while the steps keep
  // changing the value (or the slider's end is reached, or a minute passes).
  std::size_t whileMoving = 0;
  std::int32_t dx = 0;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (whileMoving < 3 && slider().value < 250 && std::chrono::steady_clock::now() < until) {
    S::mouseMove(window, x + ++dx, y, S::None, true);
    pumpUntil([] { return false; }, 20ms);
    whileMoving = static_cast<std::size_t>(
        std::count_if(shown_.begin(), shown_.end(), [](const Shown& s) { return s.hand > 0; }));
  }
  const std::vector<Shown> moving = shown_;
  const std::int32_t last = slider().value;
  S::mouseRelease(window, Platform::Ui::WM_LBUTTONDOWN, x + dx, y);

  ASSERT_GE(whileMoving, 3u) << "frames shown while the slider moved, up to " << last;
  for (std::size_t k = 0; k < moving.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k << " of the drag");
    // Every run shown: none was given up for the steps that came while it
    // drew, though the first costs far more than the frame before it (the
    // same run may be shown twice).
    EXPECT_LE((moving[k].runs - runs + 256) % 256, 1);
    runs = moving[k].runs;
    // A value the hand had.
    EXPECT_GE(moving[k].drawn, 0);
    EXPECT_LE(moving[k].drawn, moving[k].hand);
    // The data is at least as far as the frame on the screen.
    EXPECT_GE(moving[k].applied, moving[k].drawn);
    // Two frames behind the hand at most: the value it had when the frame
    // before the last reached the screen, or a later one.
    if (k >= 2) {
      EXPECT_GE(moving[k].drawn, moving[k - 2].hand);
    }
  }

  // The value left at the release is in the data at once, and drawn next.
  EXPECT_EQ(applied(), last);
  ASSERT_TRUE(pumpUntil([&] { return !shown_.empty() && shown_.back().drawn == last; }));
  EXPECT_EQ(undoCount(), undoBefore + 1) << "the drag is one undo step";
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(applied(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SliderPreviewTest, ::testing::Values("cpu", "gpu"));

}  // namespace
}  // namespace ComponentTest
