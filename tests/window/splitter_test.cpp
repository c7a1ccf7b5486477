// Splitters between docked clients, driven by the main window's mouse
// messages: which press grabs a line, how far a drag moves it, and the swap
// of two clients of one area.
#include <gtest/gtest.h>

#include <memory>

#include "window_fixture.h"

namespace {

namespace Ui = Platform::Ui;
using WindowTest::DefaultWindows;
using WindowTest::StandIn;

constexpr float kEps = 1e-5f;

class SplitterTest : public WindowTest::WindowFixture {
 protected:
  SplitterTest() {
    startWindows();
    windows_ = std::make_unique<DefaultWindows>();
    service().updateLayout();
  }
  ~SplitterTest() override { windows_.reset(); }

  void send(Ui::UINT message, std::int32_t x, std::int32_t y) {
    Ui::sendMessage(service().getWindow(), message, 0, Ui::makeLParam(x, y));
  }
  // Presses at a point and moves by steps (each beyond the drag threshold).
  void drag(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
    send(Ui::WM_MOUSEMOVE, x, y);
    send(Ui::WM_LBUTTONDOWN, x, y);
    send(Ui::WM_MOUSEMOVE, x + dx, y + dy);
  }
  void release(std::int32_t x, std::int32_t y) { send(Ui::WM_LBUTTONUP, x, y); }
  std::uint32_t cursor() { return Ui::getCursor(service().getWindow()); }

  std::unique_ptr<DefaultWindows> windows_;
};

TEST_F(SplitterTest, HoveringAGapShowsTheSizeCursor) {
  send(Ui::WM_MOUSEMOVE, 382, 300);  // between the explorer and the preview
  EXPECT_EQ(cursor(), Ui::IDC_SIZEWE);
  send(Ui::WM_MOUSEMOVE, 800, 739);  // between the preview and layer editing
  EXPECT_EQ(cursor(), Ui::IDC_SIZENS);
  send(Ui::WM_MOUSEMOVE, 800, 300);  // inside the preview
  EXPECT_EQ(cursor(), Ui::IDC_ARROW);
}

TEST_F(SplitterTest, TheLineBetweenColumnAndCentreMovesEveryClientAlongIt) {
  DefaultWindows& w = *windows_;
  drag(382, 300, 100, 40);
  // A vertical line: only x counts.
  const float moved = 0.2f + 100.0f / 1923.0f;
  for (Window::WindowClient* client : {w.explorer1.get(), w.sceneList.get()})
    EXPECT_NEAR(client->edge(Window::EdgeRight), moved, kEps) << client->windowId;
  for (Window::WindowClient* client : {w.preview.get(), w.edit.get()})
    EXPECT_NEAR(client->edge(Window::EdgeLeft), moved, kEps) << client->windowId;
  EXPECT_EQ(service().splitterSet.size(), 4u);
  // Grabbed clients are framed in the focus colour while the drag lasts.
  EXPECT_EQ(pixel(w.preview->bounds.x - 1, 300), WindowTest::styleColor("BorderFocus"));
  EXPECT_EQ(pixel(w.objectList->bounds.x - 1, 100), WindowTest::styleColor("WindowBorder"));

  // Every move is measured from the press, not from the last move.
  send(Ui::WM_MOUSEMOVE, 382 + 50, 300);
  EXPECT_NEAR(w.preview->edge(Window::EdgeLeft), 0.2f + 50.0f / 1923.0f, kEps);
  release(432, 300);
  EXPECT_TRUE(service().splitterSet.empty());
  EXPECT_EQ(pixel(w.preview->bounds.x - 1, 300), WindowTest::styleColor("WindowBorder"));
}

TEST_F(SplitterTest, ADragStopsTwentyFourPixelsBeforeAFixedEdge) {
  DefaultWindows& w = *windows_;
  drag(382, 300, -1000, 0);
  EXPECT_NEAR(w.explorer1->edge(Window::EdgeRight), 24.0f / 1923.0f, kEps);
  EXPECT_NEAR(w.preview->edge(Window::EdgeLeft), 24.0f / 1923.0f, kEps);
  release(0, 300);
}

TEST_F(SplitterTest, APressOutsideTheGapsStartsNothing) {
  send(Ui::WM_LBUTTONDOWN, 800, 300);
  EXPECT_FALSE(service().isDragging());
  release(800, 300);
}

TEST_F(SplitterTest, DraggingPastTheFarEndSwapsTwoClientsOfAColumn) {
  DefaultWindows& w = *windows_;
  // The line between the object list and the settings, 3/7 down the column.
  const Window::Rect list = w.objectList->bounds;
  const std::int32_t x = list.x + 50, y = list.y + list.height + 2;
  const Window::Rect setting = w.setting->bounds;
  // Within 24 pixels of the settings' bottom the line stops and the swap
  // cursor shows.
  drag(x, y, 0, setting.y + setting.height - y - 10);
  EXPECT_EQ(cursor(), 0x7F8Cu);
  EXPECT_NEAR(w.objectList->edge(Window::EdgeBottom), 3.0f / 7.0f, kEps);
  // Past it the settings are the last of the column: nothing happens.
  send(Ui::WM_MOUSEMOVE, x, setting.y + setting.height + 20);
  EXPECT_NEAR(w.setting->edge(Window::EdgeTop), 3.0f / 7.0f, kEps);
  release(x, 1000);

  // Upward past the object list's top the two exchange places (and
  // fractions); nothing lies above, so the drag ends there.
  drag(x, y, 0, -(y + 10));
  EXPECT_NEAR(w.setting->edge(Window::EdgeTop), 0, kEps);
  EXPECT_NEAR(w.setting->edge(Window::EdgeBottom), 3.0f / 7.0f, kEps);
  EXPECT_NEAR(w.objectList->edge(Window::EdgeTop), 3.0f / 7.0f, kEps);
  EXPECT_FALSE(service().isDragging());
  release(x, 0);
}

TEST_F(SplitterTest, HiddenClientsWithoutExtentOnTheLineDoNotHoldTheWalk) {
  // Hidden clients of no height, registered before the others, where the
  // walk down the line between the explorer and the preview goes on: each
  // would be found again and again without the walk advancing.
  windows_.reset();
  StandIn a("Window.zero.a", {0.2f, 0.7f, 0.4f, 0.7f, 2, false});
  StandIn b("Window.zero.b", {0.2f, 0.7f, 0.4f, 0.7f, 2, false});
  StandIn c("Window.zero.c", {0, 0.7f, 0.2f, 0.7f, 0, false});
  StandIn d("Window.zero.d", {0, 0.7f, 0.2f, 0.7f, 0, false});
  windows_ = std::make_unique<DefaultWindows>();
  service().updateLayout();
  drag(382, 300, 30, 0);
  EXPECT_TRUE(service().isDragging());
  // The walk passed them and reached the scene list and layer editing.
  EXPECT_NEAR(windows_->sceneList->edge(Window::EdgeRight), 0.2f + 30.0f / 1923.0f, kEps);
  EXPECT_NEAR(windows_->edit->edge(Window::EdgeLeft), 0.2f + 30.0f / 1923.0f, kEps);
  release(412, 300);
  windows_.reset();
}

// The log shown below the preview squeezes the timeline; the user then
// drags the line above or below the log up by 100 pixels. Hidden again,
// the log's space goes back: the timeline is taller than before the log
// showed (the preview gave some up), the preview keeps the user's shrink,
// and the columns, which nobody touched, are exactly as before.
TEST_F(SplitterTest, AfterADragTheFreedSpaceStillGoesBack) {
  for (const bool aboveTheLog : {true, false}) {
    SCOPED_TRACE(aboveTheLog ? "line above the log" : "line below the log");
    DefaultWindows& w = *windows_;
    const Window::Rect preview = w.preview->bounds, edit = w.edit->bounds;
    const Window::Rect explorer = w.explorer1->bounds, objectList = w.objectList->bounds;
    service().toggleClient(*w.log);
    const Window::Rect squeezed = w.edit->bounds;
    ASSERT_LT(squeezed.height, edit.height);
    const Window::Rect& log = w.log->bounds;
    const std::int32_t x = log.x + 200, y = aboveTheLog ? log.y - 3 : log.y + log.height + 2;
    drag(x, y, 0, -100);
    release(x, y - 100);
    ASSERT_TRUE(aboveTheLog ? w.preview->bounds.height < preview.height : w.edit->bounds.height > squeezed.height);

    service().toggleClient(*w.log);
    EXPECT_GT(w.edit->bounds.height, edit.height);
    EXPECT_LT(w.preview->bounds.height, preview.height);
    EXPECT_EQ(w.edit->bounds.y, w.preview->bounds.y + w.preview->bounds.height + 5);
    EXPECT_EQ(w.edit->bounds.y + w.edit->bounds.height, 1080 - 24);
    EXPECT_EQ(w.explorer1->bounds.width, explorer.width);
    EXPECT_EQ(w.objectList->bounds, objectList);
    EXPECT_EQ(w.edit->bounds.width, edit.width);
  }
}

}  // namespace
