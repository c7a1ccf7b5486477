// The player bar of the preview: its layout, the step buttons' states, the
// range buttons, play and stop, the time counter, its menu, and the volume
// and zoom buttons dragged with the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "component/edit_component.h"
#include "component/time_gauge.h"
#include "platform/ui/synthetic_input.h"
#include "preview_fixture.h"
#include "recording_menu.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;
using Bar = Component::PlayerNavigateControl;

// A scene of 100 frames: one figure over frames 0 ... 99.
class PlayerBarTest : public PreviewFixture {
 protected:
  PlayerBarTest() : figure_(placeFigure(0, 10, 0xFFFFFF)) {}
  Bar& bar() { return preview().playerBar; }
  Ui::HWND window() { return service().getWindow(); }
  std::shared_ptr<Edit::Object> figure_;
  // Presses at the middle of a control, moves by (0, dy) and releases.
  void dragVertically(const Window::WindowControl& control, std::int32_t dy, bool right = false) {
    const Window::Rect& r = control.visibleRect;
    const std::int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
    const Ui::UINT button = right ? Ui::WM_RBUTTONDOWN : Ui::WM_LBUTTONDOWN;
    S::mouseMove(window(), x, y);
    S::mousePress(window(), button, x, y);
    // Past the drag threshold first, then to the offset.
    S::mouseMove(window(), x, y + (dy < 0 ? -12 : 12), S::None, true);
    S::mouseMove(window(), x, y + dy, S::None, true);
    S::mouseRelease(window(), button, x, y + dy);
  }
};

TEST_F(PlayerBarTest, ButtonsSitInTheirStripAtTheRightEnd) {
  const std::int32_t H = preview().playerControlHeight;
  const Window::Rect& inner = bar().inner;
  for (int k = 0; k < Bar::ButtonCount; ++k) {
    SCOPED_TRACE(k);
    const Window::Rect& r = bar().buttons[k]->fullRect;
    EXPECT_EQ(r.x, inner.x + inner.width - (10 * H - 82) + k * (H - 6));
    EXPECT_EQ(r.width, H - 12);
    EXPECT_EQ(r.height, H - 12);
  }
  EXPECT_EQ(bar().volume.fullRect.x, inner.x + inner.width - (2 * H - 34));
  EXPECT_EQ(bar().zoom.fullRect.x, bar().volume.fullRect.x + H - 14);
  EXPECT_EQ(bar().zoom.fullRect.x + bar().zoom.fullRect.width, inner.x + inner.width);
  EXPECT_EQ(bar().seekBar.fullRect.x + bar().seekBar.fullRect.width, inner.x + inner.width - (10 * H - 76));
}

TEST_F(PlayerBarTest, StepButtonsFollowTheFrameAndTheFocusObject) {
  edit().setCurrentFrame(0);
  EXPECT_FALSE(bar().buttons[Bar::PrevFrame]->enabled);
  EXPECT_TRUE(bar().buttons[Bar::NextFrame]->enabled);
  EXPECT_FALSE(bar().buttons[Bar::PrevSection]->enabled);
  EXPECT_FALSE(bar().buttons[Bar::NextSection]->enabled);
  edit().setCurrentFrame(99);
  EXPECT_TRUE(bar().buttons[Bar::PrevFrame]->enabled);
  EXPECT_FALSE(bar().buttons[Bar::NextFrame]->enabled);
  // A focus object from 0 to 99 seen from frame 50: both section steps.
  edit().setCurrentFrame(50);
  edit().setFocusObject(figure_);
  EXPECT_TRUE(bar().buttons[Bar::PrevSection]->enabled);
  EXPECT_TRUE(bar().buttons[Bar::NextSection]->enabled);
  // The frame steps move the current frame; the seek bar follows it.
  bar().buttons[Bar::NextFrame]->onClick(*bar().buttons[Bar::NextFrame]);
  EXPECT_EQ(scene().currentFrame, 51);
  EXPECT_EQ(bar().seekBar.value, 51);
  EXPECT_EQ(bar().seekBar.maximum, 99);
}

TEST_F(PlayerBarTest, RangeButtonsSetTheFrameRangeSelection) {
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    figure_->end = 299;
  }
  struct Case {
    const char* name;
    std::int32_t start, end, frame;
    Bar::Button button;
    std::int32_t wantStart, wantEnd;
  } cases[] = {
      {"start without a selection", -1, -1, 120, Bar::RangeStart, 120, 299},
      {"start before the end keeps it", 10, 200, 120, Bar::RangeStart, 120, 200},
      {"end after the start keeps it", 120, 200, 150, Bar::RangeEnd, 120, 150},
      {"end before the start starts at 0", 120, 200, 50, Bar::RangeEnd, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene().selectStartFrame = c.start;
    scene().selectEndFrame = c.end;
    edit().setCurrentFrame(c.frame);
    bar().buttons[c.button]->onClick(*bar().buttons[c.button]);
    EXPECT_EQ(scene().selectStartFrame, c.wantStart);
    EXPECT_EQ(scene().selectEndFrame, c.wantEnd);
    EXPECT_EQ(bar().seekBar.select.start, c.wantStart);
  }
  // The menu clears the selection; without one its item is grey.
  RecordingMenu menu;
  bar().addContextItems(menu);
  ASSERT_TRUE(menu.choose(L"フレーム範囲選択を解除"));
  EXPECT_EQ(scene().selectStartFrame, -1);
  RecordingMenu again;
  bar().addContextItems(again);
  EXPECT_FALSE(again.find(L"フレーム範囲選択を解除")->state.enabled);
  EXPECT_TRUE(again.find(L"再生")->state.enabled);
  EXPECT_FALSE(again.find(L"停止")->state.enabled);
}

TEST_F(PlayerBarTest, TheTimelineRulerShowsTheRangeAsTheBarSetsIt) {
  Component::EditComponent timeline;
  service().updateLayout();
  const Component::TimeGaugeControl& gauge = *timeline.timeGauge;
  ASSERT_GT(gauge.visibleRect.width, 100);
  // The lower half of the ruler, where the range is drawn, as on screen.
  const auto ruler = [&] {
    std::vector<std::uint32_t> row;
    const std::int32_t y = gauge.fullRect.y + gauge.fullRect.height - 2;
    for (std::int32_t x = gauge.visibleRect.x; x < gauge.visibleRect.x + gauge.visibleRect.width; ++x)
      row.push_back(pixel(x, y));
    return row;
  };
  edit().setCurrentFrame(20);
  const auto none = ruler();
  bar().buttons[Bar::RangeStart]->onClick(*bar().buttons[Bar::RangeStart]);
  EXPECT_NE(ruler(), none);
  bar().buttons[Bar::RangeEnd]->onClick(*bar().buttons[Bar::RangeEnd]);
  const auto one = ruler();
  EXPECT_NE(one, none);
  RecordingMenu menu;
  bar().addContextItems(menu);
  ASSERT_TRUE(menu.choose(L"フレーム範囲選択を解除"));
  EXPECT_EQ(ruler(), none);
}

TEST_F(PlayerBarTest, TheTimeCounterShowsHundredthsOfTheShownFrame) {
  edit().setCurrentFrame(45);
  EXPECT_EQ(Component::TimeCounterControl::getText(), L"00:00:01.50");
}

TEST_F(PlayerBarTest, StopReturnsToTheStartAndPauseKeepsTheFrameReached) {
  Render::MoviePlayer& player = render().moviePlayer;
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "pause" : "stop");
    edit().setCurrentFrame(10);
    bar().buttons[Bar::Play]->onClick(*bar().buttons[Bar::Play]);
    ASSERT_TRUE(player.isPlaying());
    EXPECT_EQ(bar().buttons[Bar::Play]->tooltip, L"プレビュー一時停止");
    scene().playingFrame = 40;
    const Bar::Button button = pause ? Bar::Play : Bar::Stop;
    bar().buttons[button]->onClick(*bar().buttons[button]);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(scene().currentFrame, pause ? 40 : 10);
    EXPECT_EQ(bar().buttons[Bar::Play]->tooltip, L"プレビュー再生");
  }
}

TEST_F(PlayerBarTest, TheVolumeFollowsADragAndTheMenu) {
  render().moviePlayer.volume = 50;

  dragVertically(bar().volume, -30);
  EXPECT_EQ(render().moviePlayer.volume, 65);
  dragVertically(bar().volume, 400);
  EXPECT_EQ(render().moviePlayer.volume, 0);
  RecordingMenu menu;
  bar().volume.addVolumeMenu(menu);
  EXPECT_EQ(menu.entries.size(), 11u);
  EXPECT_EQ(menu.checked(), std::vector<std::wstring>{L"0%"});
  menu.choose(L"70%");
  EXPECT_EQ(render().moviePlayer.volume, 70);
}

TEST_F(PlayerBarTest, TheZoomFollowsADragWithinItsLimits) {
  ASSERT_TRUE(showFrame(0));
  std::int32_t& zoom = preview().displayZoom;
  // From fit the drag starts at the fit zoom.
  zoom = 0;
  const std::int32_t fit = preview().getWindowSizeZoom();
  dragVertically(bar().zoom, -2);
  EXPECT_EQ(zoom, std::lround(fit * 1.01));
  struct Case {
    std::int32_t from, dy, want;
  } cases[] = {{100, -1, 100}, {100, -2, 101}, {100, -20, 110}, {100, 2, 99}, {12, 200, 10}, {3900, -400, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.dy);
    zoom = c.from;
    dragVertically(bar().zoom, c.dy);
    EXPECT_EQ(zoom, c.want);
  }
  EXPECT_EQ(bar().zoom.zoomText(), L"4000%");
  // The right button pans the zoomed canvas with the pointer.
  zoom = 800;
  preview().canvas.getFrameRect();
  ASSERT_TRUE(preview().canvas.barsShown);
  const std::int32_t y = preview().canvas.verticalBar.windowStart;
  dragVertically(bar().zoom, -20, true);
  EXPECT_EQ(preview().canvas.verticalBar.windowStart, y + 20);
}

}  // namespace
}  // namespace ComponentTest
