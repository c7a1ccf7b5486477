// The section gauge at the top of the object settings window, used with the
// pointer on the offscreen main window: where a press puts the current
// frame, which point a hover picks, a drag, spreading the points evenly
// from its menu, and the markers it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "platform/ui/dialog_test.h"
#include "platform/ui/synthetic_input.h"
#include "setting_fixture.h"
#include "window/window_service.h"

namespace ComponentTest {
namespace {

namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;

class SectionGaugeTest : public SettingFixture {
 protected:
  Control::SettingHeaderGaugeControl& gauge() { return window().header->gauge; }
  // Shows the object with a bar of exactly the width, as the window lays it out.
  void showWithBar(const std::shared_ptr<Edit::Object>& object, std::int32_t barWidth) {
    focus(object);
    gauge().anchorRight = barWidth + 2 * gauge().margin;
    gauge().updatePosition();
    gauge().measure();
    ASSERT_EQ(gauge().barWidth, barWidth);
  }
  // Window pixels of the gauge's point x (bar pixels start at the margin).
  std::int32_t windowX(std::int32_t x) { return gauge().visibleRect.x + gauge().margin + x; }
  std::int32_t barY() { return gauge().visibleRect.y + gauge().top + gauge().markerHeight + 2; }
  void press(std::int32_t x) {
    S::mouseMove(service().getWindow(), windowX(x), barY());
    S::mousePress(service().getWindow(), Ui::WM_LBUTTONDOWN, windowX(x), barY());
  }
  void release(std::int32_t x) { S::mouseRelease(service().getWindow(), Ui::WM_LBUTTONDOWN, windowX(x), barY()); }
};

TEST_F(SectionGaugeTest, APressPutsTheCurrentFrameUnderThePointer) {
  const auto object = place(0, 0, 99);
  showWithBar(object, 200);
  struct Case {
    std::int32_t x, frame;
  } cases[] = {{0, 0}, {199, 99}, {100, 50}, {-5, 0}, {205, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    press(c.x);
    release(c.x);
    EXPECT_EQ(scene().currentFrame, c.frame);
  }
  EXPECT_EQ(gauge().pixelOf(99), 199) << "the end point sits at the bar's last pixel";
  EXPECT_EQ(gauge().pixelOf(0), 0);
}

TEST_F(SectionGaugeTest, ADragMovesTheFrameWithinTheObject) {
  const auto object = place(0, 100, 199);
  showWithBar(object, 200);
  press(20);
  EXPECT_EQ(scene().currentFrame, 110);
  // Past the drag threshold, then along the bar and beyond both ends.
  for (const auto& [x, frame] : {std::pair{60, 130}, {120, 160}, {400, 199}, {-50, 100}}) {
    S::mouseMove(service().getWindow(), windowX(x), barY(), S::None, true);
    EXPECT_EQ(scene().currentFrame, frame) << x;
  }
  release(-50);
}

TEST_F(SectionGaugeTest, TheHoveredPointIsTheNearerByFrame) {
  // Frames 500 and 501 of 1000 share a pixel of a 200-pixel bar.
  const auto object = place(0, 0, 999);
  object->boundaries = {500, 501};
  showWithBar(object, 200);
  ASSERT_EQ(gauge().pixelOf(500), gauge().pixelOf(501));
  const std::int32_t shared = gauge().pixelOf(500);
  struct Case {
    std::int32_t x, point;
  } cases[] = {{shared, 1}, {shared + 1, 2}, {shared - 7, 1}, {shared - 12, -1}, {0, 0}, {199, 3}, {5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    S::mouseMove(service().getWindow(), windowX(c.x), barY());
    EXPECT_EQ(gauge().hoveredPoint, c.point);
  }
  // A press on a point moves the frame onto it; the end point gives the end frame.
  press(shared + 1);
  release(shared + 1);
  EXPECT_EQ(scene().currentFrame, 501);
  press(199);
  release(199);
  EXPECT_EQ(scene().currentFrame, 999);
}

TEST_F(SectionGaugeTest, TheMenuSpreadsThePointsEvenlyInOneUndoStep) {
  const auto object = place(0, 0, 99);
  object->boundaries = {10, 20, 90};
  showWithBar(object, 200);
  const std::size_t steps = undoCount();
  Ui::resetDialogScript();
  Ui::dialogScript().menuAnswers.push_back(L"中間点を均等配置");
  gauge().procContextMenu(0, 0);
  Ui::resetDialogScript();
  EXPECT_EQ(object->boundaries, (std::vector<std::int32_t>{25, 50, 75}));
  EXPECT_EQ(undoCount(), steps + 1);
}

TEST_F(SectionGaugeTest, MidPointsAreMarkedWithSmallDiscs) {
  const auto object = place(0, 0, 99);
  object->boundaries = {50};
  window().options.sectionViewMode = 0;
  showWithBar(object, 200);
  gauge().procPaint();
  // The marker's disc: radius 2 around (x + 0.5, marker height / 2 - 0.5)
  // of the strip. Its ink, summed as coverage over the pixels around it,
  // is the disc's area, where a square of the same size would give 16.
  const double cx = gauge().visibleRect.x + gauge().margin + gauge().pixelOf(50) + 0.5;
  const double cy = gauge().visibleRect.y + gauge().top + gauge().markerHeight / 2.0 - 0.5;
  const auto green = [&](std::int32_t x, std::int32_t y) { return static_cast<int>(pixel(x, y) >> 8 & 0xff); };
  const int background = green(static_cast<std::int32_t>(cx) + 8, static_cast<std::int32_t>(cy));
  const int ink = green(static_cast<std::int32_t>(std::floor(cx)), static_cast<std::int32_t>(std::floor(cy)));
  ASSERT_GT(std::abs(ink - background), 40);
  // Rows of the marker strip only: the bar below it is drawn in another colour.
  const std::int32_t stripTop = gauge().visibleRect.y + gauge().top;
  const std::int32_t stripEnd = stripTop + gauge().markerHeight;
  const auto middleY = static_cast<std::int32_t>(std::floor(cy));
  double area = 0;
  for (std::int32_t y = std::max(stripTop, middleY - 3); y < std::min(stripEnd, middleY + 4); ++y)
    for (auto x = static_cast<std::int32_t>(cx) - 3; x <= static_cast<std::int32_t>(cx) + 3; ++x)
      area += static_cast<double>(green(x, y) - background) / (ink - background);
  EXPECT_NEAR(area, 4 * std::numbers::pi, 1.2);
}

}  // namespace
}  // namespace ComponentTest
