// Anchors on the preview canvas: where the layout puts them, which one a
// pixel finds, and a real drag of a figure's anchors through the edit model
// (one undo step), on the offscreen main window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "component/anchor_layout.h"
#include "effect/anchor_effect.h"
#include "effects/camera_control.h"
#include "effect/number_item.h"
#include "platform/ui/synthetic_input.h"
#include "preview_fixture.h"
#include "undo/undo_service.h"
#include "window/window_mouse.h"

namespace ComponentTest {
namespace {

using Anchor::AnchorItem;
using Anchor::AnchorShape;
using Anchor::Point2;
namespace S = Platform::Ui::Synthetic;
namespace Ui = Platform::Ui;

// A frame of 200 x 100 pixels at (0, 0): x from -1 to 1 maps to 0 ... 200,
// y from 1 to -1 to 0 ... 100.
const Anchor::FrameMapping kFrame{100, 50, 100, -50};

std::unique_ptr<AnchorItem> item(AnchorShape shape, std::vector<Point2> points, std::int32_t id = 0) {
  auto made = std::make_unique<AnchorItem>(shape, 0, nullptr, nullptr, id);
  made->points = std::move(points);
  return made;
}

TEST(AnchorLayoutTest, PointsBecomeCanvasPixelsWithYDown) {
  auto outline = item(AnchorShape::Outline, {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}});
  Anchor::layoutScreenPoints(*outline, kFrame);
  const std::vector<Point2> expected = {{50, 25}, {50, 75}, {150, 75}, {150, 25}};
  EXPECT_EQ(outline->screenPoints, expected);
  EXPECT_EQ(outline->center, (Point2{100, 50}));
  EXPECT_NEAR(outline->radius, std::hypot(50.0f, 25.0f), 1e-4);
}

TEST(AnchorLayoutTest, SmallOrThinOutlinesBecomeBoxesAtLeastSixteenPixelsAcross) {
  // All points on one spot: the 16 x 16 square about it.
  auto dot = item(AnchorShape::Outline, {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
  Anchor::layoutScreenPoints(*dot, kFrame);
  const std::vector<Point2> square = {{92, 42}, {108, 42}, {108, 58}, {92, 58}};
  EXPECT_EQ(dot->screenPoints, square);
  EXPECT_TRUE(Anchor::hitTest(*dot, 93, 57));
  EXPECT_FALSE(Anchor::hitTest(*dot, 91, 50));
  // A long thin diagonal outline: a box along its longest edge, 16 across.
  auto thin = item(AnchorShape::Outline, {{-0.5f, 0.5f}, {-0.49f, 0.49f}, {0.5f, -0.5f}, {0.49f, -0.49f}});
  Anchor::layoutScreenPoints(*thin, kFrame);
  ASSERT_EQ(thin->screenPoints.size(), 4u);
  const auto length = [&](int a, int b) {
    return std::hypot(thin->screenPoints[a][0] - thin->screenPoints[b][0], thin->screenPoints[a][1] - thin->screenPoints[b][1]);
  };
  EXPECT_NEAR(std::min(length(0, 1), length(1, 2)), 16.0f, 0.01f);
  EXPECT_GT(std::max(length(0, 1), length(1, 2)), 100.0f);
  // Its centre and a point 3.6 pixels off its line are hit, one 8.9
  // pixels off is not.
  EXPECT_TRUE(Anchor::hitTest(*thin, 100, 50));
  EXPECT_TRUE(Anchor::hitTest(*thin, 98, 54));
  EXPECT_FALSE(Anchor::hitTest(*thin, 96, 58));
}

TEST(AnchorLayoutTest, CornerHandlesOfASmallRectangleArePushedApart) {
  // Corner at (100, 50), neighbours 4 pixels right and 4 pixels down.
  auto corner = item(AnchorShape::Corner, {{0, 0}, {0.04f, 0}, {0, -0.08f}});
  Anchor::layoutScreenPoints(*corner, kFrame);
  EXPECT_NEAR(corner->screenPoints[0][0], 100 - 6, 1e-3);  // (16 - 4) / 2 away from each
  EXPECT_NEAR(corner->screenPoints[0][1], 50 - 6, 1e-3);
  EXPECT_TRUE(Anchor::hitTest(*corner, 100 - 12, 50));
  EXPECT_FALSE(Anchor::hitTest(*corner, 101, 50));
}

TEST(AnchorLayoutTest, AnAxisHandleIsCutToItsUnitLength) {
  // Origin (100, 50), end 100 pixels right, unit reference 40 pixels right.
  auto axis = item(AnchorShape::Line, {{0, 0}, {1, 0}, {0.4f, 0}});
  Anchor::layoutScreenPoints(*axis, kFrame);
  EXPECT_NEAR(axis->screenPoints[1][0], 102.5f, 1e-3);  // 100 / 40 pixels on
  EXPECT_NEAR(axis->param0[0], 40 / 2.5f, 1e-3);
  EXPECT_TRUE(Anchor::hitTest(*axis, 106, 52));
  EXPECT_FALSE(Anchor::hitTest(*axis, 110, 50));
}

TEST(AnchorLayoutTest, CandidatesAreOrderedByKindDistanceFocusAndId) {
  auto large = item(AnchorShape::CircleLarge, {{0, 0}}, 1);
  auto small = item(AnchorShape::CircleSmall, {{0, 0}}, 2);
  auto medium = item(AnchorShape::CircleMedium, {{0, 0}}, 3);
  auto outline = item(AnchorShape::Outline, {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, 0);
  auto icon = item(AnchorShape::Icon, {{0, 0}, {32, 32}}, 5);
  for (AnchorItem* i : {large.get(), small.get(), medium.get(), outline.get()}) Anchor::layoutScreenPoints(*i, kFrame);
  EXPECT_TRUE(Anchor::isBetterHit(*medium, *small, 100, 50, nullptr));
  EXPECT_TRUE(Anchor::isBetterHit(*small, *large, 100, 50, nullptr));
  EXPECT_TRUE(Anchor::isBetterHit(*large, *outline, 100, 50, nullptr));
  EXPECT_TRUE(Anchor::isBetterHit(*icon, *medium, 100, 50, nullptr));
  // Equal kinds at the same place: the focus object's, then the lower id.
  auto object = std::make_shared<Edit::Object>(0, 9, 0);
  auto a = item(AnchorShape::CircleMedium, {{0, 0}}, 7);
  auto b = item(AnchorShape::CircleMedium, {{0, 0}}, 3);
  a->object = object;
  for (AnchorItem* i : {a.get(), b.get()}) Anchor::layoutScreenPoints(*i, kFrame);
  EXPECT_TRUE(Anchor::isBetterHit(*b, *a, 100, 50, nullptr));
  EXPECT_TRUE(Anchor::isBetterHit(*a, *b, 100, 50, object.get()));
}

TEST(AnchorLayoutTest, AnOutlineHitsByNonZeroWinding) {
  auto outline = item(AnchorShape::Outline, {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}});
  Anchor::layoutScreenPoints(*outline, kFrame);
  EXPECT_TRUE(Anchor::hitTest(*outline, 100, 50));
  EXPECT_TRUE(Anchor::hitTest(*outline, 51, 26));
  EXPECT_FALSE(Anchor::hitTest(*outline, 49, 50));
  EXPECT_FALSE(Anchor::hitTest(*outline, 100, 76));
}

class AnchorDragTest : public PreviewFixture {
 protected:
  // The client point of an item's centre.
  Ui::POINT clientOf(const AnchorItem& item) {
    const Window::Rect& area = preview().canvas.frameArea.visibleRect;
    return {area.x + static_cast<std::int32_t>(std::lround(item.center[0])),
            area.y + static_cast<std::int32_t>(std::lround(item.center[1]))};
  }
  const AnchorItem* findItem(std::int32_t id, AnchorShape shape) {
    for (const auto& i : preview().canvas.frameArea.anchors.items)
      if (i->id == id && i->shape == shape) return i.get();
    return nullptr;
  }
  Effect::EffectItemNumber& member(const Edit::Object& object, std::size_t index) {
    auto& output = dynamic_cast<Effect::AnchorEffectBase&>(*object.effects.back());
    return *output.anchorGroup->members.at(index);
  }
  Ui::HWND window() { return service().getWindow(); }
};

TEST_F(AnchorDragTest, DraggingAnObjectMovesItByThePointerInOneUndoStep) {
  const auto object = placeFigure(0, 60, 0xFF0000);
  ASSERT_TRUE(showFrame(0));
  const AnchorItem* whole = findItem(Anchor::kWholeObjectId, AnchorShape::Outline);
  ASSERT_NE(whole, nullptr);
  const Ui::POINT at = clientOf(*whole);
  const Component::PreviewControl::FrameRect frame = preview().canvas.frameArea.frame;
  const double unitsPerPixel = 320.0 / (frame.right - frame.left);
  // Hover, press, drag 40 pixels right and 20 down, release.
  S::mouseMove(window(), at.x, at.y);
  EXPECT_EQ(preview().canvas.frameArea.getHoverAnchor(), whole);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, at.x, at.y);
  EXPECT_EQ(preview().canvas.frameArea.getDragState(), Anchor::AnchorControl::DragState::Left);
  for (int step = 1; step <= 4; ++step) S::mouseMove(window(), at.x + 10 * step, at.y + 5 * step, S::None, true);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, at.x + 40, at.y + 20);
  EXPECT_EQ(preview().canvas.frameArea.getDragState(), Anchor::AnchorControl::DragState::None);
  // The last step is written once the frame being drawn lets the data go.
  EXPECT_TRUE(pumpUntil([&] { return member(*object, 1).getPointValue(0) > 20 * unitsPerPixel - 1.0; }));
  EXPECT_NEAR(member(*object, 0).getPointValue(0), 40 * unitsPerPixel, 1.0);
  EXPECT_NEAR(member(*object, 1).getPointValue(0), 20 * unitsPerPixel, 1.0);
  // The whole drag is one step back.
  Undo::UndoService::Get()->undo();
  EXPECT_DOUBLE_EQ(member(*object, 0).getPointValue(0), 0.0);
  EXPECT_DOUBLE_EQ(member(*object, 1).getPointValue(0), 0.0);
  EXPECT_FALSE(Undo::UndoService::Get()->canUndo());
}

TEST_F(AnchorDragTest, ShiftLocksTheDragToItsLongerAxisAndArrowKeysStepOnePixel) {
  const auto object = placeFigure(0, 60, 0xFF0000);
  ASSERT_TRUE(showFrame(0));
  const AnchorItem* whole = findItem(Anchor::kWholeObjectId, AnchorShape::Outline);
  ASSERT_NE(whole, nullptr);
  const Ui::POINT at = clientOf(*whole);
  Anchor::AnchorControl& area = preview().canvas.frameArea;
  S::mouseMove(window(), at.x, at.y);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, at.x, at.y);
  S::mouseMove(window(), at.x + 30, at.y - 30, S::Shift, true);
  S::mouseMove(window(), at.x + 30, at.y - 20, S::Shift, true);
  // A step is written once the frame being drawn lets the data go.
  ASSERT_TRUE(pumpUntil([&] { return member(*object, 0).getPointValue(0) > 0; }));
  const double x = member(*object, 0).getPointValue(0);
  EXPECT_DOUBLE_EQ(member(*object, 1).getPointValue(0), 0.0);
  // An arrow key moves the offset by one pixel.
  EXPECT_TRUE(area.procDragKey(Ui::VK_RIGHT));
  EXPECT_TRUE(pumpUntil([&] { return member(*object, 0).getPointValue(0) > x; }));
  EXPECT_FALSE(area.procDragKey(Ui::VK_RETURN));
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, at.x + 31, at.y - 20);
  EXPECT_FALSE(area.procDragKey(Ui::VK_RIGHT));
}

TEST_F(AnchorDragTest, ARightDragOrbitsTheCameraUnderTheNormalCursor) {
  std::shared_ptr<Edit::Object> object;
  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = true;
    object = section.getScene().createObject(Effect::CameraControl::kName, 0, 0, 99);
  }
  auto& camera = dynamic_cast<Effect::CameraControl&>(*object->effects.front());
  ASSERT_TRUE(showFrame(0));
  const Window::Rect& area = preview().canvas.frameArea.visibleRect;
  const std::int32_t x = area.x + area.width / 2, y = area.y + area.height / 2;
  using Mouse = Window::WindowMouseService;
  Mouse& mouse = *Mouse::Get();
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, x, y);
  ASSERT_EQ(preview().canvas.frameArea.getDragState(), Anchor::AnchorControl::DragState::Right);
  EXPECT_EQ(mouse.wantedCursor, Mouse::cursor(Mouse::CursorSizeAll));
  S::mouseMove(window(), x + 40, y);
  // The camera turned about its target, and the drag shows the arrow.
  EXPECT_NE(camera.x.getPointValue(0), 0);
  EXPECT_EQ(mouse.wantedCursor, mouse.defaultCursor);
  EXPECT_EQ(mouse.appliedCursor, mouse.defaultCursor);
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, x + 40, y);
  EXPECT_EQ(preview().canvas.frameArea.getDragState(), Anchor::AnchorControl::DragState::None);
}

}  // namespace
}  // namespace ComponentTest
