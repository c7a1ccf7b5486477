#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "anchor_stand_ins.h"
#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "system/installer.h"

using namespace Effect;
using Anchor::AnchorEventKind;
using Anchor::AnchorShape;
using StandIn::AnchorStage;
using StandIn::CentreFilter;
using StandIn::expectAt;
using StandIn::move;
using StandIn::PlaceOutput;
using StandIn::PlainInput;
using StandIn::value;
namespace Flag = Anchor::Flag;

namespace {

class AnchorTest : public StandIn::AnchorFixture {};

}  // namespace

TEST_F(AnchorTest, LockedEffectsLayersAndOtherObjectsFiltersAddNothing) {
  struct Case {
    const char* name;
    bool lockEffect, lockLayer, inChain, focus;
    bool filterDraws, outputDraws;
  };
  const Case cases[] = {
      {"free focus object", false, false, true, true, true, true},
      {"locked effect", true, false, true, true, false, false},
      {"locked layer", false, true, true, true, false, false},
      {"not in the chain", false, false, false, true, false, false},
      {"not the focus object", false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool filter : {true, false}) {
      AnchorStage stage(0, 30);
      std::shared_ptr<EffectBase> effect;
      if (filter) {
        effect = std::make_shared<CentreFilter>();
      } else {
        effect = std::make_shared<PlaceOutput>();
      }
      effect->lock = c.lockEffect ? 1 : 0;
      stage.object->layerLocked = c.lockLayer;
      if (c.inChain) stage.chain({std::make_shared<PlainInput>(), effect});
      if (c.focus) stage.focus();
      effect->drawAnchor(stage.context, 200, 100);
      EXPECT_EQ(!stage.list.items.empty(), filter ? c.filterDraws : c.outputDraws) << (filter ? "filter" : "output");
    }
  }
  // Without the services nothing is drawn or answered.
  AnchorStage stage(0, 30);
  auto filter = std::make_shared<CentreFilter>();
  stage.chain({std::make_shared<PlainInput>(), filter});
  stage.focus();
  System::Installer none(Effect::neighbours().anchors, nullptr);
  filter->drawAnchor(stage.context, 200, 100);
  Anchor::AnchorEvent event;
  EXPECT_FALSE(filter->anchorEvent(event, 0));
  EXPECT_TRUE(stage.list.items.empty());
}

TEST_F(AnchorTest, AStillCentreIsOneCircleThatDragsInObjectSpace) {
  for (double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    AnchorStage stage(0, 30);
    auto filter = std::make_shared<CentreFilter>();
    auto output = std::make_shared<PlaceOutput>();
    output->x.setValue(100, 0);
    output->zoom.setValue(zoom, 0);
    filter->x.setValue(10, 0);
    filter->y.setValue(-20, 0);
    stage.chain({std::make_shared<PlainInput>(), output, filter});
    stage.focus();
    filter->drawAnchor(stage.context, 200, 100);
    ASSERT_EQ(stage.list.items.size(), 1u);
    const Anchor::AnchorItem& circle = *stage.list.items[0];
    EXPECT_EQ(circle.shape, AnchorShape::CircleMedium);  // radius 20
    EXPECT_EQ(circle.id, Anchor::kWholeObjectId);
    EXPECT_EQ(circle.flags & ~Flag::kTooltip, 0u);  // draggable, a filter's
    const float k = static_cast<float>(zoom / 100);
    expectAt(circle.points[0], 100 + 10 * k, -20 * k);

    Anchor::AnchorEvent event = stage.eventFor(circle, AnchorEventKind::Drag);
    event.x = 30, event.y = -40;
    EXPECT_TRUE(filter->anchorEvent(event, 0));
    EXPECT_NEAR(value(filter->x), 10 + 30 / k, 0.1);
    EXPECT_NEAR(value(filter->y), -20 - 40 / k, 0.1);
    event.x = 60;  // the second step adds only what is new
    filter->anchorEvent(event, 0);
    EXPECT_NEAR(value(filter->x), 10 + 60 / k, 0.1);
    EXPECT_NEAR(value(filter->y), -20 - 40 / k, 0.1);
  }
}

TEST_F(AnchorTest, AnObjectsOwnCentreIsALargeObjectAnchorOnEveryObject) {
  struct Case {
    const char* name;
    bool focus, moving;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"the focus object", true, false, Flag::kObject},
      {"another object", false, false, Flag::kObject | Flag::kHoverOnly},
      {"a moving focus object", true, true, Flag::kObject | Flag::kHoverOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 30);
    auto centre = std::make_shared<CentreFilter>();
    centre->kind = kControl;  // as the part filter is
    if (c.moving) move(centre->x, m.linear, {0, 100});
    stage.chain({centre});
    if (c.focus) stage.focus();
    centre->drawAnchor(stage.context, 0, 0);
    const auto circles = stage.itemsOf(AnchorShape::CircleLarge);
    ASSERT_EQ(circles.size(), c.moving ? 3u : 1u);
    EXPECT_EQ(circles[0]->id, Anchor::kWholeObjectId);
    EXPECT_EQ(circles[0]->flags & ~Flag::kTooltip, c.flags);
    // Its marker keeps the plain anchor colour.
    EXPECT_EQ(stage.itemsOf(AnchorShape::Point).size(), c.moving ? 1u : 0u);
    EXPECT_TRUE(stage.itemsOf(AnchorShape::ColorPoint).empty());
  }
}

TEST_F(AnchorTest, AMovingCentreShowsItsPointsAndItsTrack) {
  for (bool dots : {true, false}) {
    SCOPED_TRACE(dots);
    AnchorStage stage(0, 90, {30, 60});
    auto filter = std::make_shared<CentreFilter>();
    move(filter->x, m.linear, {0, 100, 200, 300});
    move(filter->y, m.linear, {0, 0, 50, 50});
    stage.chain({std::make_shared<PlainInput>(), filter});
    stage.focus();
    stage.services.settings.movePoint = dots;
    stage.at(15);
    filter->drawAnchor(stage.context, 200, 100);

    const auto circles = stage.itemsOf(AnchorShape::CircleMedium);
    ASSERT_EQ(circles.size(), 5u);
    EXPECT_EQ(circles[0]->id, Anchor::kWholeObjectId);
    EXPECT_NE(circles[0]->flags & Flag::kHoverOnly, 0u);  // shown, not dragged
    expectAt(circles[0]->points[0], 50, 0);
    const float xs[4] = {0, 100, 200, 300}, ys[4] = {0, 0, 50, 50};
    for (std::int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(circles[i + 1]->id, i);
      EXPECT_EQ(circles[i + 1]->flags & ~Flag::kTooltip, Flag::kSectionPoint);
      expectAt(circles[i + 1]->points[0], xs[i], ys[i]);
    }
    const auto markers = stage.itemsOf(AnchorShape::ColorPoint);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->color, (System::RGBA{1, 0, 0, 1}));
    const auto paths = stage.itemsOf(AnchorShape::Path);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->points.size(), 97u + 2u);
    expectAt(paths[0]->points.back(), 300, 50);
    EXPECT_EQ(stage.itemsOf(AnchorShape::Dot).size(), dots ? 25u : 0u);
  }
}

TEST_F(AnchorTest, TrackSamplesFollowTheSectionsAndStopAtTheEnd) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> boundaries;
    bool twoPoint;
    bool random;
    std::size_t points;  // 0: no track
  };
  const Case cases[] = {
      {"three sections", {30, 60}, false, false, 97 + 2},
      {"one long section", {}, false, false, 33},
      {"ignoring the inner points", {30, 60}, true, false, 65 + 2},
      {"random", {}, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 200, c.boundaries);
    auto filter = std::make_shared<CentreFilter>();
    std::vector<double> values(c.boundaries.size() + 2);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 10.0 * static_cast<double>(i);
    move(filter->x, c.random ? static_cast<MovementBase&>(m.random) : m.linear, values);
    if (c.twoPoint) {
      filter->x.flags = EffectItemNumber::kTwoPoint;
      filter->x.resizeValues(2);
      filter->y.flags = EffectItemNumber::kTwoPoint;
    }
    stage.chain({std::make_shared<PlainInput>(), filter});
    stage.focus();
    stage.at(0);
    filter->drawMovementTrack(stage.context, stage.object->effects[1]);
    const auto paths = stage.itemsOf(AnchorShape::Path);
    if (c.points == 0) {
      EXPECT_TRUE(paths.empty());
      continue;
    }
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->points.size(), c.points);
    // The last sample is the end, not a point past it.
    expectAt(paths[0]->points.back(), static_cast<float>(value(filter->x, filter->x.values.size() - 1)), 0);
  }
}

TEST_F(AnchorTest, UnusedPointValuesAndMismatchedCountsShowNoSectionAnchor) {
  struct Case {
    const char* name;
    bool teleport;
    std::size_t yValues;
    std::vector<std::int32_t> ids;
  };
  const Case cases[] = {
      {"linear", false, 1, {0, 1, 2, 3}},
      {"teleport", true, 0, {0, 1, 2}},  // its last value is never shown
      {"a member that ignores the inner points", false, 2, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 90, {30, 60});
    auto filter = std::make_shared<CentreFilter>();
    if (c.teleport) {
      move(filter->x, m.teleport, {0, 100, 200, 300});
      move(filter->y, m.teleport, {0, 0, 0, 0});
    } else {
      move(filter->x, m.linear, {0, 100, 200, 300});
      if (c.yValues == 2) {
        filter->y.movement = &m.linear;
        filter->y.flags = EffectItemNumber::kTwoPoint;
        filter->y.resizeValues(4);
      }
    }
    stage.chain({std::make_shared<PlainInput>(), filter});
    stage.focus();
    filter->drawAnchor(stage.context, 200, 100);
    std::vector<std::int32_t> ids;
    for (const auto* item : stage.itemsOf(AnchorShape::CircleMedium))
      if (item->id != Anchor::kWholeObjectId) ids.push_back(item->id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(AnchorTest, DrawingRestoresTheContextItMoved) {
  AnchorStage stage(0, 90, {30, 60});
  auto filter = std::make_shared<CentreFilter>();
  move(filter->x, m.linear, {0, 100, 200, 300});
  stage.chain({std::make_shared<PlainInput>(), filter});
  stage.focus();
  Render::RenderObject& context = stage.at(45.5);
  context.ox = 7, context.oy = 8, context.oz = 9;
  context.frameOffset = 3;
  const Render::SectionTime before = context.section;
  filter->drawAnchor(context, 200, 100);
  ASSERT_GT(stage.list.items.size(), 5u);
  EXPECT_EQ(context.framePosition, 45.5);
  EXPECT_EQ(context.frame, 45);
  EXPECT_EQ(context.frameOffset, 0);
  EXPECT_EQ(context.ox + context.oy + context.oz, 24);
  // A second effect reads its values at this frame again.
  EXPECT_EQ(context.section.index, before.index);
  EXPECT_EQ(context.section.offset, before.offset);
}

TEST_F(AnchorTest, TheBaseLeavesCurrentAndSectionAnchorsToItsFamilies) {
  class Bare : public AnchorEffectBase {
   public:
    Bare() : AnchorEffectBase(L"素", kFilter, kVideo) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Bare>(); }
    void drawAnchors(Render::RenderObject&, const EffectPtr&, std::int32_t, std::int32_t) override {}
    void applyAnchorDrag(Anchor::AnchorEvent&) override {}
    Anchor::Vector4 getAnchorPosition(Render::RenderObject&, double) override { return {}; }
  } bare;
  AnchorStage stage(0, 30);
  using ::testing::HasSubstr;
  EXPECT_THAT([&] { bare.setCurrentAnchor(stage.context, nullptr, 0, 0); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  HasSubstr("not implement.\n\n[Place]\nEffect::AnchorEffectBase::setCurrentAnchor()")));
  EXPECT_THAT([&] { bare.setSectionAnchor(stage.context, nullptr, 0, 0); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  HasSubstr("not implement.\n\n[Place]\nEffect::AnchorEffectBase::setSectionAnchor()")));
}

TEST_F(AnchorTest, EventsDragPressAndDoubleClick) {
  AnchorStage stage(10, 90, {30, 60});
  auto filter = std::make_shared<CentreFilter>();
  stage.chain({std::make_shared<PlainInput>(), filter});
  stage.services.settingObject = stage.object.get();
  Anchor::AnchorEvent event;
  event.object = stage.object;
  event.effect = filter;
  struct Case {
    std::int32_t id;
    std::uint32_t flags;
    std::vector<std::int32_t> frames;
  };
  const Case doubleClicks[] = {
      {0, Flag::kSectionPoint, {10}},
      {2, Flag::kSectionPoint, {70}},
      {3, Flag::kSectionPoint, {90}},
      {7, Flag::kSectionPoint, {90}},
      {2, 0, {}},
      {Anchor::kWholeObjectId, Flag::kSectionPoint | Flag::kObject, {}},
  };
  for (const Case& c : doubleClicks) {
    SCOPED_TRACE(c.id);
    stage.services.currentFrames.clear();
    event.kind = AnchorEventKind::DoubleClick;
    event.id = c.id, event.flags = c.flags;
    EXPECT_TRUE(filter->anchorEvent(event, 0));
    EXPECT_EQ(stage.services.currentFrames, c.frames);
  }
  event.kind = AnchorEventKind::RightDrag;
  EXPECT_FALSE(filter->anchorEvent(event, 0));

  // A press on a section point makes its section the settings window's.
  event.kind = AnchorEventKind::Click;
  event.flags = Flag::kSectionPoint;
  for (std::int32_t id : {1, 1, 3}) {
    event.id = id;
    EXPECT_TRUE(filter->anchorEvent(event, 0));
  }
  EXPECT_EQ(stage.services.sectionFrames, (std::vector<std::int32_t>{40, 40, 90}));
  EXPECT_EQ(stage.services.sectionNotices, (std::vector<std::int32_t>{1, 2}));  // only when it changed
  event.id = Anchor::kWholeObjectId;
  filter->anchorEvent(event, 0);
  stage.services.settingObject = nullptr;
  event.id = 0;
  filter->anchorEvent(event, 0);
  EXPECT_EQ(stage.services.sectionFrames.size(), 3u);
}

TEST_F(AnchorTest, PressingTheClippingAnchorTogglesTheClippingView) {
  AnchorStage stage(0, 30);
  auto output = std::make_shared<PlaceOutput>();
  stage.chain({std::make_shared<PlainInput>(), output});
  stage.object->clipping = true;
  // Only the first clipping object of a walk carries the icon.
  stage.context.firstClippingObject = false;
  output->drawAnchor(stage.context, 200, 100);
  EXPECT_TRUE(stage.itemsOf(AnchorShape::Icon).empty());
  stage.context.firstClippingObject = true;
  output->drawAnchor(stage.context, 200, 100);
  const auto icons = stage.itemsOf(AnchorShape::Icon);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0]->id, Anchor::kClippingObjectId);
  EXPECT_EQ(icons[0]->flags, 0x68000u);
  EXPECT_EQ(icons[0]->icon, reinterpret_cast<const Anchor::AnchorIcon*>(&stage.services.shownIcon));
  Anchor::AnchorEvent event = stage.eventFor(*icons[0], AnchorEventKind::Click);
  for (bool shown : {true, false}) {
    stage.services.settings.visibleClipping = shown;
    output->anchorEvent(event, 0);
  }
  EXPECT_EQ(stage.services.clippingViews, (std::vector<bool>{false, true}));
}
