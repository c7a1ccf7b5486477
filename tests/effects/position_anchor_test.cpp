// The position filter's anchors on the preview canvas, with the anchor
// services answered from plain fields: one anchor for a still position,
// one per section point and the path for a moving one, and drags that
// move the values by the pointer's offset; and the crop's four edge
// anchors, each dragging its own edge.
#include <gtest/gtest.h>

#include <memory>

#include "edit/object.h"
#include "effect/anchor_list.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effects/clip_filters.h"
#include "effects/transforms.h"
#include "media/gpu_image.h"
#include <filesystem>
#include <optional>

#include "support/test_support.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"

namespace {

namespace Flag = Anchor::Flag;

class Anchors : public Effect::AnchorServices {
 public:
  const Effect::ObjectTiming& getTiming(const Edit::Object& object) override { return object; }
  const std::vector<std::shared_ptr<Effect::EffectBase>>& getEffects(const Edit::Object& object) override {
    return object.effects;
  }
  bool isClippingObject(const Edit::Object&) override { return false; }
  bool isSelected(const Edit::Object&) override { return false; }
  bool isLayerLocked(const Render::RenderObject&) override { return false; }
  bool isFocusObject(const Render::RenderObject& context) override { return context.currentObject.get() == focus; }
  Settings getSettings() override { return {}; }
  Effect::OutputView getOutputView(Render::RenderObject& context) override { return context.getPlacementView(); }
  Scope getScope(const Render::RenderObject&) override { return {}; }
  Matrices getMatrices(const Render::RenderObject&, const Effect::OutputView& view) override {
    Matrices m;
    m.world = view.getLocalMatrix();
    m.view = view.getScreenMatrix(kWidth, kHeight);
    m.transform = Effect::Matrix4::translation(0, 0, -view.z) * m.view;
    return m;
  }
  void setCameraTarget(const Render::RenderObject&, const std::array<float, 3>&) override {}
  const Anchor::AnchorIcon* getClippingIcon(bool) override { return nullptr; }
  std::array<float, 2> getFrameSize() override { return {kWidth, kHeight}; }
  void setCurrentFrame(std::int32_t) override {}
  void setVisibleClippingObjectView(bool) override {}
  const Edit::Object* getSettingObject() override { return nullptr; }
  std::int32_t getSettingSection() override { return 0; }
  void updateSettingSection(std::int32_t) override {}
  void notifySettingSection(std::int32_t) override {}

  static constexpr float kWidth = 400, kHeight = 200;
  const Edit::Object* focus = nullptr;
};

class AnchorTest : public ::testing::Test {
 protected:
  AnchorTest() {
    // The anchor shape takes its colour from the shipped style.
    std::filesystem::copy_file(std::filesystem::path(TAVREN_DATA_DIR) / "style.conf", folders_.install() / "style.conf");
    settings_.emplace();
    installed_.install(Effect::neighbours().anchors, &anchors_);
    anchors_.focus = object_.get();
    canvas_.frame = {0, 0, Anchors::kWidth, Anchors::kHeight};
  }
  Render::RenderObject contextAt(std::int32_t frame) {
    Render::RenderObject context;
    context.scene = std::make_shared<Effect::SceneTiming>();
    context.currentObject = object_;
    context.object = object_;
    context.frame = frame;
    context.framePosition = frame;
    context.anchors = &list_;
    Render::SectionTime::set(context.section, *object_, frame, frame);
    return context;
  }
  // The canvas pixel of an anchor item's point (origin at the frame centre).
  static std::array<float, 2> pixelOf(const Anchor::AnchorItem& item) {
    return {item.points.at(0)[0] * Anchors::kWidth / 2, -item.points.at(0)[1] * Anchors::kHeight / 2};
  }

  TestSupport::FolderVariables folders_;
  std::optional<System::ServiceReference<Setting::SettingService>> settings_;
  Anchors anchors_;
  System::Installer installed_;
  std::shared_ptr<Edit::Object> object_ = std::make_shared<Edit::Object>(0, 60, 0);
  Anchor::AnchorList list_;
  Anchor::AnchorCanvas canvas_;
};

class ClipAnchorTest : public AnchorTest {
 protected:
  ClipAnchorTest() { object_->effects.push_back(clip_); }
  std::shared_ptr<Effect::ClipFilter> clip_ = std::make_shared<Effect::ClipFilter>();
  Effect::LinearMove linear_;
};

TEST_F(ClipAnchorTest, EdgeAnchorsSitOnTheEdgesAndADragMovesTheirEdgeOnly) {
  clip_->right.setValue(10, 0);
  list_.clear();
  Render::RenderObject context = contextAt(30);
  clip_->drawAnchor(context, 40, 20);
  ASSERT_EQ(list_.items.size(), 4u);
  const std::uint32_t flags[] = {Effect::ClipFilter::kLeftEdge, Effect::ClipFilter::kTopEdge,
                                 Effect::ClipFilter::kRightEdge, Effect::ClipFilter::kBottomEdge};
  const std::array<float, 2> places[] = {{-20, 0}, {0, -10}, {20, 0}, {0, 10}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Anchor::AnchorItem& item = *list_.items[i];
    EXPECT_EQ(item.shape, Anchor::AnchorShape::CircleSmall);
    EXPECT_EQ(item.id, Anchor::kWholeObjectId);
    EXPECT_EQ(item.flags & flags[i], flags[i]);
    EXPECT_NEAR(pixelOf(item)[0], places[i][0], 1e-3);
    EXPECT_NEAR(pixelOf(item)[1], places[i][1], 1e-3);
  }
  // Left 6 right, right 4 right, bottom 3 up: each edge moves inwards or
  // out by the pointer, the others stay.
  const struct {
    std::size_t anchor;
    std::int32_t x, y;
  } drags[] = {{0, 6, 0}, {2, 4, 0}, {3, 0, -3}};
  for (const auto& drag : drags) {
    Anchor::AnchorEvent event(*list_.items[drag.anchor], Anchor::AnchorEventKind::Drag, &canvas_);
    event.x = drag.x, event.y = drag.y;
    EXPECT_TRUE(clip_->anchorEvent(event, 0));
  }
  EXPECT_NEAR(clip_->left.getPointValue(0), 6, 0.011);
  EXPECT_NEAR(clip_->right.getPointValue(0), 6, 0.011);
  EXPECT_NEAR(clip_->top.getPointValue(0), 0, 0.011);
  EXPECT_NEAR(clip_->bottom.getPointValue(0), 3, 0.011);
  Anchor::AnchorEvent click(*list_.items[0], Anchor::AnchorEventKind::Click, &canvas_);
  EXPECT_FALSE(clip_->anchorEvent(click, 0));

  // A value that cannot go below 0 keeps its anchor where it was.
  Anchor::AnchorEvent out(*list_.items[1], Anchor::AnchorEventKind::Drag, &canvas_);
  out.y = -5;
  clip_->anchorEvent(out, 0);
  EXPECT_EQ(clip_->top.getPointValue(0), 0);
  EXPECT_EQ(out.position, out.startPosition);

  // A moving edge shows its anchor only on a section point; other objects
  // show none.
  clip_->top.setMovement(&linear_);
  clip_->top.values.assign(2, 0);
  list_.clear();
  context = contextAt(30);
  clip_->drawAnchor(context, 40, 20);
  EXPECT_EQ(list_.items.size(), 3u);
  list_.clear();
  context = contextAt(60);
  clip_->drawAnchor(context, 40, 20);
  ASSERT_EQ(list_.items.size(), 4u);
  EXPECT_EQ(list_.items[0]->id, 1);  // the end point
  anchors_.focus = nullptr;
  list_.clear();
  context = contextAt(30);
  clip_->drawAnchor(context, 40, 20);
  EXPECT_TRUE(list_.items.empty());
}

class PositionAnchorTest : public AnchorTest {
 protected:
  PositionAnchorTest() { object_->effects.push_back(move_); }

  // The anchors of the filter at a frame, after it ran as in a render.
  Anchor::AnchorList& draw(std::int32_t frame) {
    list_.clear();
    Render::RenderObject context = contextAt(frame);
    context.ox = 5;  // what the object has without the filter
    move_->filterVideo(context, nullptr);
    move_->drawAnchor(context, 0, 0);
    EXPECT_FLOAT_EQ(context.ox, 5 + static_cast<float>(move_->x.getValue(context)));  // restored
    return list_;
  }

  std::shared_ptr<Effect::BasicMove> move_ = std::make_shared<Effect::BasicMove>();
  Effect::LinearMove linear_;
};

TEST_F(PositionAnchorTest, AStillPositionHasOneAnchorThatADragMoves) {
  move_->x.setValue(20, 0);
  move_->y.setValue(-10, 0);
  auto& list = draw(30);
  ASSERT_EQ(list.items.size(), 1u);
  const Anchor::AnchorItem& item = *list.items[0];
  EXPECT_EQ(item.id, Anchor::kWholeObjectId);
  EXPECT_EQ(item.shape, Anchor::AnchorShape::CircleLarge);
  EXPECT_EQ(item.flags & Flag::kHoverOnly, 0u);
  const auto pixel = pixelOf(item);
  EXPECT_NEAR(pixel[0], 25, 1e-3);  // 5 + 20
  EXPECT_NEAR(pixel[1], -10, 1e-3);

  // Two drag steps of a pointer 8 right and 6 down in all.
  Anchor::AnchorEvent event(item, Anchor::AnchorEventKind::Drag, &canvas_);
  event.x = 3, event.y = 2;
  move_->anchorEvent(event, 0);
  event.x = 8, event.y = 6;
  move_->anchorEvent(event, 0);
  EXPECT_NEAR(move_->x.getPointValue(0), 28, 0.011);
  EXPECT_NEAR(move_->y.getPointValue(0), -4, 0.011);
  EXPECT_NEAR(move_->z.getPointValue(0), 0, 0.011);
}

TEST_F(PositionAnchorTest, AMovingPositionShowsItsPointsAndPathButNoWholeObjectAnchor) {
  move_->x.setMovement(&linear_);
  move_->x.values.assign(2, 0);
  move_->x.setValue(-40, 0);
  move_->x.setValue(40, 1);
  auto& list = draw(30);
  std::vector<std::int32_t> points;
  bool path = false;
  for (const auto& item : list.items) {
    if (item->id == Anchor::kWholeObjectId) {
      EXPECT_NE(item->flags & Flag::kHoverOnly, 0u);  // shown, not offered
    } else if (item->shape == Anchor::AnchorShape::CircleLarge) {
      EXPECT_NE(item->flags & Flag::kSectionPoint, 0u);
      points.push_back(item->id);
      EXPECT_NEAR(pixelOf(*item)[0], 5 + (item->id == 0 ? -40 : 40), 1e-3);
    } else if (item->shape == Anchor::AnchorShape::Path) {
      path = true;
    }
  }
  EXPECT_EQ(points, (std::vector<std::int32_t>{0, 1}));
  EXPECT_TRUE(path);

  // A drag of the end point changes that point alone.
  for (const auto& item : list.items) {
    if (item->id != 1 || item->shape != Anchor::AnchorShape::CircleLarge) continue;
    Anchor::AnchorEvent event(*item, Anchor::AnchorEventKind::Drag, &canvas_);
    event.x = -10;
    move_->anchorEvent(event, 0);
  }
  EXPECT_NEAR(move_->x.getPointValue(0), -40, 0.011);
  EXPECT_NEAR(move_->x.getPointValue(1), 30, 0.011);

  // Only the focus object shows them.
  anchors_.focus = nullptr;
  EXPECT_TRUE(draw(30).items.empty());
}

}  // namespace
