// Controls in containers: anchored rectangles, clipping to the visible
// (hit) rectangle, scrolling a container, and leaving it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "window/window_control.h"

namespace {

using Window::Rect;

class Box : public Window::WindowControl {
 public:
  using WindowControl::WindowControl;
  void procPaint() override {}
  void procMove() override { ++moves; }
  void procLButtonDown(std::int32_t x, std::int32_t y) override { presses.push_back({x, y}); }
  int moves = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> presses;
};

class ControlsTest : public WindowTest::InputFixture {
 protected:
  Rect host_{100, 50, 400, 300};
  Window::WindowControlContainer container_{&host_, &host_, 200};
};

TEST_F(ControlsTest, AnchorsPlaceTheRectangleInTheParent) {
  struct Case {
    std::int32_t left, top, right, bottom;
    Rect full;
  };
  const Case cases[] = {
      {4, 4, 0, 0, {104, 54, 396, 296}},       // fill, less 4 left and top
      {-24, 0, 24, 0, {476, 50, 24, 300}},     // a strip at the right edge
      {0, 0, 100, 20, {100, 50, 100, 20}},     // a fixed box at the top left
      {10, -30, -10, 0, {110, 320, 380, 30}},  // a strip above the bottom edge
      {300, 0, -200, 10, {400, 50, 0, 10}},    // x2 before x1: no width, never negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    Box box(container_, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(box.fullRect, c.full);
    EXPECT_EQ(box.depth, 201);
  }
}

TEST_F(ControlsTest, OnlyTheVisiblePartIsHit) {
  Box inside(container_, 10, 10, 50, 50);
  Box partly(container_, 380, 10, 50, 50);  // reaches 30 pixels past the host
  Box outside(container_, 500, 10, 50, 50);
  EXPECT_EQ(partly.fullRect, (Rect{480, 60, 50, 50}));
  EXPECT_EQ(partly.visibleRect, (Rect{480, 60, 20, 50}));
  EXPECT_EQ(outside.visibleRect.width, 0);

  namespace S = Platform::Ui::Synthetic;
  for (const std::int32_t x : {485, 520, 650}) {
    S::mousePress(window(), Platform::Ui::WM_LBUTTONDOWN, x, 70);
    S::mouseRelease(window(), Platform::Ui::WM_LBUTTONDOWN, x, 70);
  }
  EXPECT_EQ(partly.presses, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 10}}));
  EXPECT_TRUE(outside.presses.empty());

  // A child control is clipped to its parent's visible part.
  Box child(partly, 10, 10, 30, 10);
  EXPECT_EQ(child.depth, 202);
  EXPECT_EQ(child.fullRect, (Rect{490, 70, 30, 10}));
  EXPECT_EQ(child.visibleRect, (Rect{490, 70, 10, 10}));
}

TEST_F(ControlsTest, ScrollingAContainerMovesEveryChild) {
  Box a(container_, 10, 10, 50, 20);
  Box b(container_, -60, -30, 50, 20);
  container_.scrollY = 25;
  container_.updateLayout();
  EXPECT_EQ(a.fullRect, (Rect{110, 35, 50, 20}));
  EXPECT_EQ(a.visibleRect, (Rect{110, 50, 50, 5}));
  EXPECT_EQ(b.fullRect, (Rect{440, 295, 50, 20}));
  EXPECT_EQ(a.moves, 1);
  EXPECT_EQ(b.moves, 1);
  EXPECT_EQ(a.anchorTop, 10) << "the anchors stay";
}

TEST_F(ControlsTest, AControlLeavesItsContainerEvenWhenListedTwice) {
  auto box = std::make_unique<Box>(container_, 0, 0, 10, 10);
  Box other(container_, 0, 0, 10, 10);
  container_.children.push_back(box.get());
  box.reset();
  EXPECT_EQ(container_.children, std::vector<Window::WindowControl*>{&other});
}

}  // namespace
