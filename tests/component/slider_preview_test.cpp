// A continuous gesture over a frame that takes far longer to draw than an
// edit waits for it: a slider of the object settings window, the red slider
// of the colour window, an object's anchor dragged on the preview. The
// preview keeps showing frames of the values the hand has reached while the
// steps keep coming, none of them given up half drawn, the data follows the
// hand, and the value left at the release is in the data, drawn, and one
// undo step. The frame is a custom object whose script, once the hand has
// moved its value from 0, runs a second or two of wall-clock time (at 0 it
// costs nothing, so the first frame of the drag costs far more than the
// one before), then fills the scene with a red of its track value plus its
// colour's red plus its X (wide enough to cover the scene wherever X puts
// it) and a green of how many times it has run, so the preview's pixels
// say which value it was drawn with and whether a run was given up before
// it; it is drawn on both render paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "component/color_setting_component.h"
#include "component/effect_setting.h"
#include "component/number_row.h"
#include "component/setting_component.h"
#include "edit/scene.h"
#include "effect/anchor_effect.h"
#include "media/direct3d_service.h"
#include "platform/ui/synthetic_input.h"
#include "script_preview_fixture.h"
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
    "--color:000000\n"
    "runs = (runs or 0) + 1\n"
    "local red = math.floor(obj.track0 + 0.5) + math.floor(color / 65536) + math.floor(obj.x + 0.5)\n"
    "if red ~= 0 then\n"
    "  local t = os.time()\n"
    "  while os.time() - t < 2 do end\n"
    "end\n"
    "obj.load('plane', 576, 36, math.min(math.max(red, 0), 255) * 65536 + runs % 256 * 256)\n";

// What the hand moves.
enum class Hand { NumberRow, ColorSlider, Anchor };

struct Case {
  const char* path;
  Hand hand;
};

std::string describe(const Case& c) {
  static const char* const kHands[] = {"NumberRow", "ColorSlider", "Anchor"};
  return std::string(c.path) + "_" + kHands[static_cast<int>(c.hand)];
}
void PrintTo(const Case& c, std::ostream* out) { *out << describe(c); }
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return describe(info.param); }

class GesturePreviewTest : public ScriptPreviewFixture, public ::testing::WithParamInterface<Case> {
 protected:
  GesturePreviewTest()
      : ScriptPreviewFixture(GetParam().path, "slow", kSlowScript, true) {
    const std::weak_ptr<GesturePreviewTest*> alive = self_;
    Event::EventService::Get()->onRenderVideo.add([alive](Render::RenderTaskType type, int) {
      const auto self = alive.lock();
      if (!self || type != Render::RenderTaskType::Preview) return;
      // The hand and the data as the frame reaches the screen.
      GesturePreviewTest& test = **self;
      const std::int32_t pixel = test.pixel();
      test.shown_.push_back({pixel >> 16 & 0xff, test.hand(), test.applied(), pixel >> 8 & 0xff});
    });
  }
  ~GesturePreviewTest() override { self_.reset(); }

  struct Shown {
    std::int32_t drawn;    // the red of the frame on the screen
    std::int32_t hand;     // the value the hand had reached then
    std::int32_t applied;  // what the data held then
    std::int32_t runs;     // the script's runs, its own included, modulo 256
  };

  Effect::EffectItemNumber& trackItem() {
    for (Effect::EffectItem* item : object_->effects.front()->items)
      if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) return *number;
    throw std::logic_error("no track");
  }
  Effect::EffectItemNumber& xItem() { return positionItem(0); }
  Control::SliderInputControl& slider() {
    if (GetParam().hand == Hand::ColorSlider) return *color_->rgbPanel.sliders[0];
    for (const auto& panel : setting_->panels)
      if (auto* row = dynamic_cast<Component::EffectItemNumberControl*>(panel->findItemControl(&trackItem())))
        return row->startSlider;
    throw std::logic_error("no row");
  }
  // Where the hand presses, in client pixels.
  Platform::Ui::POINT pressPoint() {
    if (GetParam().hand != Hand::Anchor) {
      const Window::Rect r = slider().fullRect;
      return {r.x + r.width / 2, r.y + r.height / 2};
    }
    return anchorCentre();
  }
  // The value the hand has reached.
  std::int32_t hand() {
    if (GetParam().hand != Hand::Anchor) return slider().value;
    return static_cast<std::int32_t>(std::lround(static_cast<double>(dragged_) / kPixelsPerX));
  }
  std::int32_t applied() {
    switch (GetParam().hand) {
      case Hand::NumberRow: return rounded(trackItem());
      case Hand::ColorSlider: return color_->targetItem()->red;
      case Hand::Anchor: return rounded(xItem());
    }
    return -1;
  }
  // Off the centre, where the focus object's anchors are drawn.
  std::int32_t pixel() {
    const Component::PreviewControl::FrameRect& frame = preview().canvas.frameArea.frame;
    const auto x = static_cast<std::int32_t>(frame.left + (frame.right - frame.left) / 4);
    const auto y = static_cast<std::int32_t>(frame.top + (frame.bottom - frame.top) / 3);
    return static_cast<std::int32_t>(areaPixel(x, y));
  }
  std::shared_ptr<GesturePreviewTest*> self_ = std::make_shared<GesturePreviewTest*>(this);
  std::vector<Shown> shown_;
  std::int32_t dragged_ = 0;  // the pointer's offset from the press
};

TEST_P(GesturePreviewTest, FramesOfTheHandsValuesAreShownWhileTheHandMoves) {
  ASSERT_EQ(Media::Direct3DService::Get()->device->adapterInfo().hostRendering, std::string(GetParam().path) == "cpu");
  ASSERT_EQ(color_->targetItem(), object_->effects.front()->items.at(1));
  // The frames the set-up asked for, drawn and shown before the drag.
  ASSERT_TRUE(showFrame(0));
  render().videoWorker.getRequestThread().flush();
  ASSERT_TRUE(pumpUntil([&] { return !shown_.empty() && shown_.back().drawn == 0; }));
  std::int32_t runs = shown_.back().runs;
  shown_.clear();
  const std::size_t undoBefore = undoCount();

  const Platform::Ui::POINT at = pressPoint();
  const Platform::Ui::HWND window = service().getWindow();
  S::mouseMove(window, at.x, at.y);
  S::mousePress(window, Platform::Ui::WM_LBUTTONDOWN, at.x, at.y);
  // A step to the right every few tens of milliseconds, far faster than a
  // frame is drawn, until three frames have been shown while the steps keep
  // changing the value (or the value reaches 250, or a minute passes). An
  // anchor is dragged with Shift held, the hand drifting up a little: the
  // drag stays on its longer axis.
  const bool anchor = GetParam().hand == Hand::Anchor;
  const std::uint64_t writesBefore = edit().getChangeCount();
  std::size_t whileMoving = 0;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (whileMoving < 3 && hand() < 250 && std::chrono::steady_clock::now() < until) {
    ++dragged_;
    S::mouseMove(window, at.x + dragged_, at.y - (anchor ? dragged_ / 4 : 0), anchor ? S::Shift : S::None, true);
    pumpUntil([] { return false; }, 20ms);
    whileMoving = static_cast<std::size_t>(
        std::count_if(shown_.begin(), shown_.end(), [](const Shown& s) { return s.hand > 0; }));
  }
  const std::vector<Shown> moving = shown_;
  const std::int32_t last = hand();
  const std::uint64_t writes = edit().getChangeCount() - writesBefore;
  S::mouseRelease(window, Platform::Ui::WM_LBUTTONDOWN, at.x + dragged_, at.y - (anchor ? dragged_ / 4 : 0));

  ASSERT_GE(whileMoving, 3u) << "frames shown while the hand moved, up to " << last;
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

  // The value left at the release is in the data once the frame in
  // progress has given way to it, the drag's undo step after it, and drawn
  // next: an object dragged ends exactly where the hand left it, however
  // many of its steps were taken together.
  EXPECT_TRUE(pumpUntil([&] { return undoCount() > undoBefore; }));
  EXPECT_EQ(applied(), last);
  if (anchor) {
    EXPECT_LT(writes, static_cast<std::uint64_t>(dragged_) / 2) << "steps taken together";
    EXPECT_EQ(xItem().values[0] * kPixelsPerX, dragged_ * xItem().denominator);
    EXPECT_EQ(positionItem(1).values[0], 0);
  }
  ASSERT_TRUE(pumpUntil([&] { return !shown_.empty() && shown_.back().drawn == last; }));
  EXPECT_EQ(undoCount(), undoBefore + 1) << "the drag is one undo step";
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(applied(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, GesturePreviewTest,
                         ::testing::Values(Case{"cpu", Hand::NumberRow}, Case{"gpu", Hand::NumberRow},
                                           Case{"cpu", Hand::ColorSlider}, Case{"gpu", Hand::ColorSlider},
                                           Case{"cpu", Hand::Anchor}, Case{"gpu", Hand::Anchor}),
                         caseName);

}  // namespace
}  // namespace ComponentTest
