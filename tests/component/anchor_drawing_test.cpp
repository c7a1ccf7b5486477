// The anchors drawn over the frame on the canvas, checked on pixels: the
// colours and strokes by kind and state (a switch without a picture in its
// state's colour), the hovered anchor on top, hidden
// and hover-only items, and the option that hides other effects' anchors.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "media/gpu_image.h"
#include "preview_fixture.h"
#include "system/setting_service.h"

namespace ComponentTest {
namespace {

using Anchor::AnchorItem;
using Anchor::AnchorShape;
using WindowTest::styleColor;
namespace Flag = Anchor::Flag;

// Opaque 0xFFRRGGBB of a style colour.
std::uint32_t opaque(const char* key) { return styleColor(key) | 0xFF000000u; }

class AnchorDrawingTest : public PreviewFixture {
 protected:
  AnchorDrawingTest() {
    // A mid-grey 200 x 100 frame shown at 100 %, centred in the canvas.
    image_.image.format = 28;
    image_.image.create(200, 100);
    for (std::uint32_t y = 0; y < 100; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(image_.image.row(y));
      for (std::uint32_t x = 0; x < 200; ++x) row[x] = 0xFF808080u;
    }
    preview().displayZoom = 100;
    preview().canvas.showImage(image_);
    frame_ = preview().canvas.frameArea.frame;
  }
  Anchor::AnchorControl& area() { return preview().canvas.frameArea; }
  // An item in normalised frame coordinates, added to the canvas.
  AnchorItem& add(AnchorShape shape, std::vector<Anchor::Point2> points, std::int32_t id = 0, std::uint32_t flags = 0,
                  const void* effectKey = nullptr) {
    auto item = std::make_unique<AnchorItem>(shape, flags, nullptr, nullptr, id);
    item->points = std::move(points);
    item->effectKey = static_cast<const Effect::EffectBase*>(effectKey);
    area().anchors.items.push_back(std::move(item));
    return *area().anchors.items.back();
  }
  void paint() {
    area().layoutAnchors();
    area().procPaint();
  }
  // The client pixel of a frame pixel.
  std::uint32_t at(float x, float y) {
    const Window::Rect& r = area().fullRect;
    return pixel(r.x + static_cast<std::int32_t>(frame_.left + x), r.y + static_cast<std::int32_t>(frame_.top + y));
  }

  Media::ReadbackImage image_;
  Component::PreviewControl::FrameRect frame_;
  int keyA_ = 0, keyB_ = 0;
};

TEST_F(AnchorDrawingTest, ShapesTakeTheirColoursOverAnEdge) {
  // A dot at the centre, a grid line down x = 50, a coloured ring at the
  // left quarter of the upper half.
  add(AnchorShape::Dot, {{0, 0}});
  add(AnchorShape::GridLine, {{-0.5f, 1}, {-0.5f, -1}});
  AnchorItem& ring = add(AnchorShape::ColorPoint, {{0.5f, 0.5f}});
  ring.color = {0, 0, 1, 1};
  AnchorItem& state = add(AnchorShape::Icon, {{0, 0}, {32, 32}}, Anchor::kCameraViewId, Flag::kScreenFixed);
  state.color = {0, 1, 0, 1};
  paint();
  EXPECT_EQ(at(100, 50), opaque("Anchor"));
  EXPECT_LT(at(100, 53) & 0xFF, 0x80u);  // the dark edge disc reaches a little further (3.3)
  EXPECT_NE(at(50, 10), 0xFF808080u);                                        // the grid line
  EXPECT_EQ(at(51, 10), 0xFF808080u);
  EXPECT_EQ(at(150, 25 - 4), 0xFF0000FFu);  // the ring of radius 4 in the item's blue
  EXPECT_EQ(at(150, 25), 0xFF808080u);      // hollow
  // A switch without a picture, stacked at the top right, in its colour.
  EXPECT_EQ(at(200 - 16, 16), 0xFF00FF00u);
}

TEST_F(AnchorDrawingTest, ASelectedObjectsOutlineIsSolidAndTheHoveredAnchorOnTop) {
  placeFigure(0, 10, 0xFFFFFF);
  const std::shared_ptr<Edit::Object> object = scene().getLayerObjectList(0).objects.front();
  scene().selection.add(object, scene());
  // The whole-object outline of a selected object: solid, 2.2 wide, in
  // the selection colour; its top edge on frame row 25.
  AnchorItem& outline = add(AnchorShape::Outline, {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}},
                            Anchor::kWholeObjectId, Flag::kObject);
  outline.object = object;
  // A circle of another object, hovered: drawn again in the hover colour.
  AnchorItem& circle = add(AnchorShape::CircleSmall, {{0, 0}}, 3);
  paint();
  for (float x : {60.0f, 100.0f, 140.0f}) {
    EXPECT_EQ(at(x, 24.5f), opaque("AnchorSelect")) << x;
    EXPECT_EQ(at(x, 25.5f), opaque("AnchorSelect")) << x;
  }
  EXPECT_NE(at(90.5f, 50), opaque("AnchorHover"));  // the circle, not hovered: thin and dashed
  area().setHoverAnchor(&circle);
  area().procPaint();
  EXPECT_EQ(at(100, 40.5f), opaque("AnchorHover"));
  EXPECT_EQ(at(90.5f, 50), opaque("AnchorHover"));  // solid all round
}

TEST_F(AnchorDrawingTest, HiddenAndHoverOnlyItemsShowOnlyWhenHovered) {
  AnchorItem& hidden = add(AnchorShape::Dot, {{-0.5f, 0}}, 1, Flag::kHidden);
  AnchorItem& hoverOnly = add(AnchorShape::Dot, {{0.5f, 0}}, 2, Flag::kHoverOnly);
  paint();
  EXPECT_EQ(at(50, 50), 0xFF808080u);
  EXPECT_EQ(at(150, 50), 0xFF808080u);
  area().setHoverAnchor(&hidden);
  area().procPaint();
  EXPECT_EQ(at(50, 50), opaque("AnchorHover"));
  area().setHoverAnchor(&hoverOnly);
  area().procPaint();
  EXPECT_EQ(at(150, 50), opaque("AnchorHover"));
}

TEST_F(AnchorDrawingTest, HoveringCanHideTheAnchorsOfOtherEffectsButNotScreenFixedOnes) {
  AnchorItem& mine = add(AnchorShape::Dot, {{-0.5f, 0}}, 1, 0, &keyA_);
  add(AnchorShape::Dot, {{0.5f, 0}}, 1, 0, &keyB_);
  AnchorItem& icon = add(AnchorShape::Icon, {{0, 0}, {32, 32}}, Anchor::kClippingObjectId, Flag::kScreenFixed, &keyB_);
  edit().mouseHoverHideOtherAnchor = 1;
  paint();
  EXPECT_EQ(at(150, 50), opaque("Anchor"));  // nothing hovered: all show
  area().setHoverAnchor(&mine);
  area().procPaint();
  EXPECT_EQ(at(150, 50), 0xFF808080u);
  EXPECT_EQ(at(50, 50), opaque("AnchorHover"));
  // The icon stacks at the frame's top right; without a picture it draws
  // nothing until hovered, then its outline.
  ASSERT_EQ(icon.screenPoints.size(), 2u);
  EXPECT_EQ(icon.screenPoints[1][0] - frame_.left, 200);
  EXPECT_EQ(icon.screenPoints[0][1], frame_.top);
  EXPECT_EQ(at(200 - 16, 0.5f), 0xFF808080u);
  area().setHoverAnchor(&icon);
  area().procPaint();
  EXPECT_EQ(at(200 - 16, 0.5f), opaque("AnchorHover"));
}

TEST_F(AnchorDrawingTest, TheClippingIconShowsItsPicture) {
  AnchorItem& icon = add(AnchorShape::Icon, {{0, 0}, {32, 32}}, Anchor::kClippingObjectId, Flag::kScreenFixed);
  const auto drawn = [&] {
    int count = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 200 - 32; x < 200; ++x) count += at(x + 0.5f, y + 0.5f) != 0xFF808080u ? 1 : 0;
    return count;
  };
  paint();
  EXPECT_EQ(drawn(), 0);
  icon.icon = &Anchor::kClippingShownIcon;
  paint();
  EXPECT_GT(drawn(), 50) << "the white clipping picture";
  icon.icon = &Anchor::kClippingHiddenIcon;
  paint();
  EXPECT_GT(drawn(), 50) << "the grey clipping picture";
}

}  // namespace
}  // namespace ComponentTest
