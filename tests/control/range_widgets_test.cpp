// The scroll bar, the track bar and the zoom gauge on the offscreen main
// window: the numbers they ask their owner for from arrows, wheel, presses
// and drags, their geometry, and what they paint.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "control/edit_control.h"
#include "control/scroll_bar.h"
#include "control/track_bar.h"
#include "control/zoom_gauge.h"
#include "edit/neighbours.h"
#include "input_fixture.h"
#include "system/installer.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using WindowTest::styleColor;

// A translucent colour of the style (premultiplied) drawn over a solid one,
// each channel within 2 of the pixel.
void expectOver(std::uint32_t pixel, const char* top, const char* below) {
  const std::uint32_t src = styleColor(top), dst = styleColor(below);
  const double alpha = static_cast<double>(src >> 24) / 255.0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    EXPECT_NEAR(static_cast<double>((pixel >> shift) & 0xFF), s + d * (1 - alpha), 2.0)
        << top << " over " << below << ", channel " << shift / 8;
  }
}

class RangeTest : public WindowTest::InputFixture {
 protected:
  void moveTo(std::int32_t x, std::int32_t y, bool held = false) { S::mouseMove(window(), x, y, S::None, held); }
  void press(std::int32_t x, std::int32_t y) {
    moveTo(x, y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, x, y);
  }
  void release(std::int32_t x, std::int32_t y) { S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x, y); }
  void click(std::int32_t x, std::int32_t y) {
    press(x, y);
    release(x, y);
  }

  Window::Rect host_{100, 100, 400, 200};
  Window::WindowControlContainer container_{&host_, &host_, 200};
};

// A vertical bar at x 110..125 over the host's height (track 168 between
// arrows of 16); the owner writes every request back.
class ScrollTest : public RangeTest {
 protected:
  ScrollTest() {
    bar.maximum = 99;
    bar.step = 3;
    bar.setPosition(0, 9);
    bar.onChange = [this](Control::ScrollBarControl& b, std::int32_t start) {
      requests.push_back(start);
      b.setPosition(start, start + 9);
    };
  }
  Control::ScrollBarControl bar{container_, 10, 0, 16};
  std::vector<std::int32_t> requests;
};

TEST_F(ScrollTest, ArrowsWheelAndTrackPressesAskForWindowStarts) {
  EXPECT_FLOAT_EQ(bar.startFraction, 0.0f);
  EXPECT_FLOAT_EQ(bar.endFraction, 0.1f);
  EXPECT_EQ(bar.arrowSize, 16);
  EXPECT_EQ(bar.trackLength, 168);
  click(117, 105);  // the up arrow at the start: nothing to ask
  EXPECT_TRUE(requests.empty());
  S::wheel(window(), 117, 200, -120);
  EXPECT_EQ(requests, std::vector<std::int32_t>{3});
  click(117, 100 + 16 + 120);  // the track below the thumb: one window on
  EXPECT_EQ(requests.back(), 12);
  click(117, 100 + 16 + 2);  // above the thumb: one window back
  EXPECT_EQ(requests.back(), 3);
  click(117, 295);  // the down arrow
  EXPECT_EQ(requests.back(), 6);
}

TEST_F(ScrollTest, TheThumbDragsInRangeUnitsAndRequestsKeepTheWindowInside) {
  press(117, 100 + 16 + 5);  // on the thumb
  moveTo(117, 100 + 16 + 5 + 84, true);
  release(117, 100 + 16 + 5 + 84);
  EXPECT_EQ(requests, std::vector<std::int32_t>{49}) << "99 x 84 / 168 truncated";
  bar.requestPosition(500);
  EXPECT_EQ(requests.back(), 90);
  bar.requestPosition(-7);
  EXPECT_EQ(requests.back(), 0);
}

TEST_F(ScrollTest, ARatioCentresTheWindowWhenTheRangeIsWider) {
  bar.setPosition(0, 9);
  bar.setPositionRatio(0.5f);
  EXPECT_EQ(bar.windowStart, 46);
  EXPECT_EQ(bar.windowEnd, 55);
  bar.setPosition(0, 99);
  bar.setPositionRatio(0.5f);
  EXPECT_EQ(bar.windowStart, 0);
  EXPECT_EQ(bar.windowEnd, 99);
}

TEST_F(RangeTest, ArrowsShrinkOnShortBars) {
  struct Case {
    std::int32_t length, arrow, track;
  };
  for (const Case& c : {Case{40, 16, 8}, Case{20, 7, 6}, Case{5, 0, 5}}) {
    SCOPED_TRACE(c.length);
    Window::Rect host{100, 100, 100, c.length};
    Window::WindowControlContainer container(&host, &host, 200);
    Control::ScrollBarControl bar(container, 0, 0, 16);
    EXPECT_TRUE(bar.vertical);
    EXPECT_EQ(bar.arrowSize, c.arrow);
    EXPECT_EQ(bar.trackLength, c.track);
  }
}

TEST_F(RangeTest, TheScrollBarPaintsItsThumbInTheStateColour) {
  Control::ScrollBarControl bar(container_, 10, 0, 16);
  bar.maximum = 99;
  bar.setPosition(50, 59);
  moveTo(600, 600);
  bar.procPaint();
  const std::int32_t middle = 100 + 16 + static_cast<std::int32_t>((bar.thumbStart + bar.thumbEnd) / 2);
  EXPECT_EQ(pixel(117, middle), styleColor("ButtonBody"));
  EXPECT_EQ(pixel(110, middle), styleColor("Background")) << "inset across the bar";
  EXPECT_EQ(pixel(117, 100 + 16 + 20), styleColor("Background"));
}

TEST_F(RangeTest, TheTrackBarJumpsOnAPressAndDragsOnFromThere) {
  Control::TrackBarControl bar(container_, 10, 10, 212, 20);
  std::vector<std::int32_t> requests;
  bar.onChange = [&](Control::TrackBarControl& b, std::int32_t v) {
    requests.push_back(v);
    b.setValue(v);
  };
  bar.setLength(100);
  EXPECT_FLOAT_EQ(bar.markerSize, 2.5f);
  EXPECT_FLOAT_EQ(bar.thumbRadius, 3.0f);
  EXPECT_EQ(bar.usableWidth, 206);
  press(110 + 106, 120);
  moveTo(110 + 106 + 21, 120, true);
  release(110 + 106 + 21, 120);
  EXPECT_EQ(requests, (std::vector<std::int32_t>{50, 60}));
  bar.changeValue(400);
  EXPECT_EQ(requests.back(), 100) << "clamped to the length";

  // Bands are clamped again when the length shrinks.
  bar.setRange(20, 80);
  bar.setSelectRange(10, 90);
  bar.setLength(-30);
  EXPECT_EQ(bar.minimum, -30);
  EXPECT_EQ(bar.maximum, 0);
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.range.start, 0);
  EXPECT_EQ(bar.range.end, 0);
}

TEST_F(RangeTest, TheTrackBarPaintsBandsGrooveAndThumb) {
  Control::TrackBarControl bar(container_, 10, 10, 212, 20);
  bar.onChange = [](Control::TrackBarControl&, std::int32_t) {};
  bar.setLength(100);
  bar.setRange(10, 40);
  bar.setSelectRange(60, 80);
  bar.setValue(90);
  moveTo(600, 600);
  bar.procPaint();
  const auto at = [&](float x) { return 110 + static_cast<std::int32_t>(x); };
  EXPECT_EQ(pixel(at((bar.range.startX + bar.range.endX) / 2), 112), styleColor("TrackBarRange"));
  expectOver(pixel(at((bar.select.startX + bar.select.endX) / 2), 120), "FrameRangeSelect", "ButtonBodyDisable");
  EXPECT_EQ(pixel(at(bar.range.endX + 5), 120), styleColor("ButtonBodyDisable")) << "the groove";
  EXPECT_EQ(pixel(at(bar.valueX + 3), 120), styleColor("ButtonBody")) << "the thumb";
  EXPECT_EQ(pixel(at(bar.valueX + 3), 110), styleColor("Background"));
}

class ZoomTest : public RangeTest {
 protected:
  ZoomTest() {
    gauge_.zoom.isStep = &Control::ZoomGaugeControl::isLevel;
    gauge_.onChange = [this](Control::ZoomGaugeControl& g, std::int32_t zoom) {
      requests.push_back(zoom);
      g.zoom.set(zoom);
      g.litCount = Control::ZoomGaugeControl::levelIndex(zoom);
    };
  }
  System::Installer timeline_{Edit::neighbours().isZoomStep, &Control::ZoomGaugeControl::isLevel};
  Control::ZoomGaugeControl gauge_{container_, 10, 10, 260, 20};
  std::vector<std::int32_t> requests;
};

TEST_F(ZoomTest, PressesAndDragsPickTheLevelUnderThePointer) {
  EXPECT_EQ(gauge_.segmentCount, 26);
  EXPECT_EQ(gauge_.segmentWidth, 10);
  EXPECT_EQ(gauge_.margin, 0);
  press(110 + 35, 120);
  EXPECT_EQ(requests, std::vector<std::int32_t>{75});
  moveTo(110 + 36, 120, true);  // same segment: no request
  moveTo(110 + 255, 120, true);
  moveTo(110 + 400, 120, true);  // past the end: the largest level, already set
  release(110 + 400, 120);
  EXPECT_EQ(requests, (std::vector<std::int32_t>{75, 100000}));
}

TEST_F(ZoomTest, TheWheelStepsThroughTheLevelsAndStaysInTheTable) {
  struct Case {
    const char* name;
    std::int32_t zoom, delta;
    std::optional<std::int32_t> requested;
  };
  const Case cases[] = {
      {"a notch up", 10000, 120, 15000},
      {"a notch down", 10000, -120, 7500},
      {"up at the largest keeps it", 100000, 120, std::nullopt},
      {"down at the smallest keeps it", 20, -120, std::nullopt},
      {"a zoom off the table goes to the smallest level up", 12345, 120, 20},
      {"and down", 12345, -120, 20},
  };
  moveTo(120, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gauge_.zoom.value = c.zoom;
    requests.clear();
    S::wheel(window(), 120, 120, c.delta);
    if (c.requested)
      EXPECT_EQ(requests, std::vector<std::int32_t>{*c.requested});
    else
      EXPECT_TRUE(requests.empty());
  }
}

TEST_F(ZoomTest, LitSegmentsPaintUpToTheLevel) {
  gauge_.litCount = 4;
  moveTo(600, 600);
  gauge_.procPaint();
  EXPECT_EQ(pixel(110 + 35, 120), styleColor("ZoomGauge"));
  EXPECT_EQ(pixel(110 + 45, 120), styleColor("ZoomGaugeOff"));
  EXPECT_EQ(pixel(110 + 39, 120), styleColor("Background")) << "the gap between segments";
  moveTo(120, 120);
  EXPECT_EQ(pixel(110 + 35, 120), styleColor("ZoomGaugeHover"));
  EXPECT_EQ(pixel(110 + 45, 120), styleColor("ZoomGaugeOffHover"));
}

class Panel : public Window::WindowControl {
 public:
  using WindowControl::WindowControl;
  void procPaint() override {}
};

TEST_F(RangeTest, TheEditBarFollowsTheTextAndScrollsTheEdit) {
  Panel panel(container_, 0, 0, 0, 0);
  Control::EditControl edit(container_);
  edit.anchorLeft = 0, edit.anchorTop = 0, edit.anchorRight = 200, edit.anchorBottom = 60;
  container_.updateLayout();
  std::wstring lines;
  for (int i = 0; i < 20; ++i) lines += L"line\n";
  edit.setText(lines);
  Control::EditScrollBarControl bar(panel, edit, 200, 0, 16, 60);
  EXPECT_EQ(edit.scrollBar, &bar);
  EXPECT_EQ(bar.maximum, edit.scrollRangeMax());
  EXPECT_GT(bar.maximum, edit.innerHeight());
  EXPECT_EQ(bar.windowEnd - bar.windowStart, edit.innerHeight());
  bar.requestPosition(30);
  EXPECT_EQ(edit.scrollY, 30);
  EXPECT_EQ(bar.windowStart, 30);
}

}  // namespace
