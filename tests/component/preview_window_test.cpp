// The preview window over real renders: the frame of the scene on the
// canvas with its anchors, the grid lines, the meter's levels of the
// frame's sound, the layout of canvas, meter and player bar.
#include <gtest/gtest.h>

#include <cstdint>

#include "component/anchor_layout.h"
#include "preview_fixture.h"

namespace ComponentTest {
namespace {

using PreviewTest = PreviewFixture;

TEST_F(PreviewTest, TheCurrentFrameShowsOnTheCanvasWithItsAnchors) {
  placeFigure(0, 90, 0xFF0000);
  ASSERT_TRUE(showFrame(0));
  ASSERT_TRUE(preview().canvas.bitmap);
  // The 320 x 180 frame fitted into the canvas: the figure's square in the
  // middle is red, the frame's empty corner is black (alpha ignored).
  const Component::PreviewControl::FrameRect r = preview().canvas.getFrameRect();
  const std::int32_t cx = static_cast<std::int32_t>((r.left + r.right) / 2);
  const std::int32_t cy = static_cast<std::int32_t>((r.top + r.bottom) / 2);
  EXPECT_EQ(areaPixel(cx, cy) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(areaPixel(static_cast<std::int32_t>(r.left) + 3, static_cast<std::int32_t>(r.top) + 3) & 0xFFFFFF, 0u);
  // The figure's anchors came with it: an outline around the square.
  bool outline = false;
  for (const auto& item : preview().canvas.frameArea.anchors.items) outline |= item->shape == Anchor::AnchorShape::Outline;
  EXPECT_TRUE(outline);
}

}  // namespace
}  // namespace ComponentTest
