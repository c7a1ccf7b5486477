#include <gtest/gtest.h>

#include "effect/anchor_list.h"

using Anchor::AnchorList;
using Anchor::AnchorShape;
using Anchor::Vector4;
using Effect::Matrix4;

namespace {

// w = x + y + c with z = 1: corners of a 2 x 2 square lie in front of the
// viewer where x + y + c > 1.
Matrix4 tilted(float c) {
  Matrix4 m;
  m.m[0][3] = 1, m.m[1][3] = 1, m.m[3][3] = c;
  m.m[2][2] = 0, m.m[3][2] = 1;
  return m;
}

}  // namespace

TEST(AnchorListTest, OutlinesAreClippedAtTheNearLimit) {
  struct Case {
    float c;
    std::size_t points;  // 0: not added
  };
  const Case cases[] = {{4.0f, 4}, {2.5f, 5}, {0.5f, 3}, {-5.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    AnchorList list;
    Anchor::AnchorItem& item = list.addRectangleAnchor(nullptr, nullptr, 1, 2, 2, tilted(c.c), 0);
    item.id = 99;  // the scratch item takes writes without effect
    ASSERT_EQ(list.items.size(), c.points == 0 ? 0u : 1u);
    if (c.points != 0) {
      EXPECT_EQ(list.items[0]->points.size(), c.points);
      EXPECT_EQ(list.items[0]->id, 99);
    }
  }
}

TEST(AnchorListTest, PointsBehindTheViewerAreLeftOut) {
  AnchorList list;
  Matrix4 behind;
  behind.m[3][2] = 2;  // z 2, w 1
  Anchor::AnchorItem& scratch = list.addCircleAnchorLarge(nullptr, nullptr, 1, {0, 0, 0, 1}, behind, 0);
  scratch.flags = 5;
  EXPECT_TRUE(list.items.empty());
  EXPECT_EQ(list.addCircleAnchorMedium(nullptr, nullptr, 1, {0, 0, 0, 1}, behind, 0).flags, 0u);

  // A path is cut at an unusable point; a lone usable point is no path.
  const Vector4 front{0, 0, 1, 2}, back{0, 0, 1, 0.5f};
  const Vector4 path[] = {front, front, back, front, front, back, front};
  list.addPolylineAnchor(nullptr, path, std::size(path), std::nullopt);
  EXPECT_EQ(list.items.size(), 2u);
  list.addDotAnchor(nullptr, back);
  list.addPointAnchor(nullptr, back, System::RGBA{1, 1, 1, 1});
  // A handle whose ends coincide on screen is no handle.
  list.addLineAnchor({1, 1, 1, 2}, {2, 2, 1, 4}, nullptr, nullptr, 0, {}, Matrix4(), 0);
  EXPECT_EQ(list.items.size(), 2u);
  // Icons keep their own flags.
  EXPECT_EQ(list.addAreaAnchor(nullptr, nullptr, Anchor::kClippingObjectId, nullptr).flags, 0x68000u);
}

TEST(AnchorListTest, DraggedPointsMoveParallelToTheScreen) {
  Anchor::AnchorCanvas canvas;
  Anchor::AnchorEvent event;
  event.control = &canvas;
  const Matrix4 m = Effect::OutputView().getScreenMatrix(1920, 1080);
  const Vector4 point{30, -40, 0, 1};
  const Vector4 still = event.getDraggedPoint(point, m, 0, 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(still[k], point[k], 1e-3);
  // A frame of no width counts as one pixel wide.
  canvas.frame = {0, 0, 0, 540};
  const Vector4 moved = event.getDraggedPoint(point, m, 1, 27);
  EXPECT_NEAR(moved[0], 30 + 1920, 0.05);
  EXPECT_NEAR(moved[1], -40 + 27 * 2, 0.01);
  EXPECT_NEAR(moved[2], 0, 1e-3);
}
