#include <gtest/gtest.h>

#include <cmath>

#include "anchor_stand_ins.h"

using namespace Effect;
using Anchor::AnchorEventKind;
using Anchor::AnchorShape;
using StandIn::AnchorStage;
using StandIn::expectAt;
using StandIn::move;
using StandIn::PlaceOutput;
using StandIn::PlainInput;
using StandIn::value;
namespace Flag = Anchor::Flag;

namespace {

class MoveAnchorTest : public StandIn::AnchorFixture {};

constexpr std::uint32_t kDrawn = Flag::kTooltip | Flag::kHoverOnly;

const Anchor::AnchorItem* wholeObject(const AnchorStage& stage) {
  for (const auto& item : stage.list.items)
    if (item->id == Anchor::kWholeObjectId && item->object == stage.object) return item.get();
  return nullptr;
}

// The anchors of the object's section points: neither handles nor
// decoration.
std::vector<const Anchor::AnchorItem*> sectionAnchors(const AnchorStage& stage) {
  std::vector<const Anchor::AnchorItem*> found;
  for (const auto& item : stage.list.items) {
    if (!item->object || item->id >= Anchor::kWholeObjectId) continue;
    if (item->shape == AnchorShape::Corner || item->shape == AnchorShape::Line) continue;
    found.push_back(item.get());
  }
  return found;
}

}  // namespace

TEST_F(MoveAnchorTest, TheWholeObjectIsItsOutlineOrAFixedCircle) {
  struct Case {
    const char* name;
    Effect::EffectKind kind;
    bool fixedSize, centerSetting, focus;
    AnchorShape shape;
    std::size_t corners;
  };
  const Case cases[] = {
      {"output", kOutput, false, false, true, AnchorShape::Outline, 4},
      {"output, not the focus", kOutput, false, false, false, AnchorShape::Outline, 0},
      {"fixed size", kOutput, true, false, true, AnchorShape::CircleLarge, 0},
      {"centre anchors set", kOutput, false, true, true, AnchorShape::Outline, 0},
      {"group control", kControl, true, false, false, AnchorShape::CircleLarge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 30);
    auto effect = std::make_shared<PlaceOutput>(c.kind);
    effect->x.setValue(100, 0);
    effect->y.setValue(50, 0);
    if (c.kind == kOutput) {
      stage.chain({std::make_shared<PlainInput>(), effect});
    } else {
      stage.chain({effect});
    }
    if (c.focus) stage.focus();
    stage.context.fixedSize = c.fixedSize;
    stage.context.ox = 10;  // inherited
    stage.services.settings.centerAnchor = c.centerSetting;
    effect->drawAnchor(stage.context, 200, 100);

    const Anchor::AnchorItem* whole = wholeObject(stage);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->shape, c.shape);
    EXPECT_EQ(whole->flags & ~kDrawn, Flag::kObject | Flag::kSnap | Flag::kSnapTarget);
    EXPECT_EQ((whole->flags & Flag::kHoverOnly) != 0, !c.focus);
    EXPECT_EQ(whole->position, (Anchor::Vector4{110, 50, 0, 1}));
    if (c.shape == AnchorShape::Outline) {
      ASSERT_EQ(whole->points.size(), 4u);
      expectAt(whole->points[0], 10, 100);  // (-w/2, +h/2) around (110, 50)
      expectAt(whole->points[2], 210, 0);
      EXPECT_EQ(whole->snapPoints.size(), 4u);
    } else {
      expectAt(whole->points[0], 110, 50);
    }
    EXPECT_EQ(stage.itemsOf(AnchorShape::Corner).size(), c.corners);
    // The focus object's centre marker sits on its position.
    const auto markers = stage.itemsOf(AnchorShape::Point);
    ASSERT_EQ(markers.size(), c.focus ? 1u : 0u);
    if (c.focus) expectAt(markers[0]->points[0], 110, 50);

    // Dragging the whole object moves its position values by the pointer's
    // pixels, whatever its size.
    Anchor::AnchorEvent event = stage.eventFor(*whole, AnchorEventKind::Drag);
    event.x = 25, event.y = 5;
    stage.services.settings.moveSnap = false;
    effect->anchorEvent(event, 0);
    EXPECT_NEAR(value(effect->x), 125, 0.05);
    EXPECT_NEAR(value(effect->y), 55, 0.05);
  }
}

TEST_F(MoveAnchorTest, SizeHandlesScaleAboutTheOppositeCorner) {
  struct Case {
    const char* name;
    float rotation, centerX, centerY;
    std::int32_t dx, dy;  // from corner (-w/2, -h/2) of 200 x 100 at (100, 50)
    double zoom;          // 0: check only that the opposite corner stays
  };
  const Case cases[] = {
      {"twice as far", 0, 0, 0, -200, -100, 200},
      {"past the reference point", 0, 0, 0, 300, 150, 100 * 16 / std::hypot(200.0, 100.0)},
      {"rotated about an offset centre", 30, 20, -10, -60, -15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 30);
    auto output = std::make_shared<PlaceOutput>();
    output->x.setValue(95, 0);
    output->y.setValue(50, 0);
    stage.chain({std::make_shared<PlainInput>(), output});
    stage.focus();
    stage.context.ox = 5;
    stage.context.rz = c.rotation;
    stage.context.cx = c.centerX, stage.context.cy = c.centerY;
    output->drawAnchor(stage.context, 200, 100);
    const auto corners = stage.itemsOf(AnchorShape::Corner);
    ASSERT_EQ(corners.size(), 4u);
    const Anchor::AnchorItem& corner = *corners[0];
    EXPECT_EQ(corner.flags, 0x2080A0u);
    EXPECT_EQ(corner.id, 0);  // the start point, on which the frame lies

    Anchor::AnchorEvent event = stage.eventFor(corner, AnchorEventKind::Drag);
    event.x = c.dx, event.y = c.dy;
    output->anchorEvent(event, 0);
    if (c.zoom != 0) {
      EXPECT_NEAR(value(output->zoom), c.zoom, 0.002);
    }
    const OutputView view = output->getOutputView(stage.context);
    const Anchor::Vector4 opposite = Anchor::transform({100, 50, 0, 1}, view.getLocalMatrix());
    EXPECT_NEAR(opposite[0], corner.param0[0], 0.2);
    EXPECT_NEAR(opposite[1], corner.param0[1], 0.2);
  }
}

TEST_F(MoveAnchorTest, TheInputsOwnSizeTakesTheSizeDrag) {
  AnchorStage stage(0, 30);
  auto input = std::make_shared<StandIn::SizedInput>();
  auto output = std::make_shared<PlaceOutput>();
  stage.chain({input, output});
  stage.focus();
  output->drawAnchor(stage.context, 200, 100);
  const auto corners = stage.itemsOf(AnchorShape::Corner);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_NE(corners[2]->flags & Flag::kInputSize, 0u);
  Anchor::AnchorEvent event = stage.eventFor(*corners[2], AnchorEventKind::Drag);
  event.x = 200, event.y = 100;  // (+w/2, +h/2) twice as far from its opposite
  output->anchorEvent(event, 0);
  EXPECT_EQ(input->size.values[0], 200);
  EXPECT_NEAR(value(output->zoom), 100, 1e-9);
}

TEST_F(MoveAnchorTest, SizeHandlesNeedAFrameTheSizeCanBeEditedAt) {
  struct Case {
    const char* name;
    bool timeControl;
    std::int32_t section;
    std::size_t corners;
  };
  const Case cases[] = {
      {"free movement at an inner point", false, 1, 4},
      {"time control at an inner point", true, 1, 0},
      {"time control at the first frame", true, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(10, 90, {30});
    auto output = std::make_shared<PlaceOutput>();
    move(output->x, c.timeControl ? static_cast<MovementBase&>(m.linearSpeed) : m.linear, {0, 100, 200});
    stage.chain({std::make_shared<PlainInput>(), output});
    stage.focus();
    stage.services.settingSection = c.section;
    stage.at(60);
    output->drawAnchor(stage.context, 200, 100);
    const auto corners = stage.itemsOf(AnchorShape::Corner);
    ASSERT_EQ(corners.size(), c.corners);
    if (!corners.empty()) {
      EXPECT_EQ(corners[0]->id, c.section);
    }
    // Every point of a moving object has its own anchor.
    EXPECT_EQ(sectionAnchors(stage).size(), 3u);
  }
}

TEST_F(MoveAnchorTest, SectionPointsAreOutlinesWhereTheSizeMayChangeAndSitAtTheirOwnValues) {
  struct Case {
    const char* name;
    bool timeControl, centerSetting;
    AnchorShape inner, ends;
  };
  const Case cases[] = {
      {"free movements", false, false, AnchorShape::Outline, AnchorShape::Outline},
      {"one member under time control", true, false, AnchorShape::CircleLarge, AnchorShape::Outline},
      {"centre anchors set", false, true, AnchorShape::CircleLarge, AnchorShape::CircleLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(10, 90, {30, 60});
    auto output = std::make_shared<PlaceOutput>();
    move(output->x, c.timeControl ? static_cast<MovementBase&>(m.linearSpeed) : m.linear, {0, 100, 200, 300});
    move(output->y, m.linear, {0, 0, 50, 50});
    stage.chain({std::make_shared<PlainInput>(), output});
    stage.focus();
    stage.services.settings.centerAnchor = c.centerSetting;
    stage.at(25).ox = 7;  // inherited
    output->drawAnchor(stage.context, 200, 100);
    const auto sections = sectionAnchors(stage);
    ASSERT_EQ(sections.size(), 4u);
    const float xs[4] = {0, 100, 200, 300}, ys[4] = {0, 0, 50, 50};
    for (std::int32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const Anchor::AnchorItem& item = *sections[i];
      EXPECT_EQ(item.id, i);
      EXPECT_EQ(item.shape, i == 0 || i == 3 ? c.ends : c.inner);
      EXPECT_EQ(item.position, (Anchor::Vector4{xs[i] + 7, ys[i], 0, 1}));
      if (item.shape == AnchorShape::Outline) {
        expectAt(item.points[0], xs[i] + 7 - 100, ys[i] + 50);
      } else {
        expectAt(item.points[0], xs[i] + 7, ys[i]);
      }
    }
  }
}

TEST_F(MoveAnchorTest, HandlesTakeTheIdOfThePointTheFrameLiesOn) {
  struct Case {
    const char* name;
    double frame;
    std::int32_t id;
  };
  const Case cases[] = {
      {"inside a section", 50, Anchor::kWholeObjectId},
      {"on a section start", 40, 1},
      {"on the first frame", 10, 0},
      {"on the last frame", 90, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(10, 90, {30, 60});
    auto output = std::make_shared<PlaceOutput>();
    output->x.setValue(100, 0);  // off the axis of view, where the z handle has length
    stage.chain({std::make_shared<PlainInput>(), output});
    stage.focus();
    stage.services.scope.camera = true;
    stage.services.cameraView = OutputView().getScreenMatrix(1920, 1080);
    stage.at(c.frame);
    output->drawAnchor(stage.context, 200, 100);
    const auto corners = stage.itemsOf(AnchorShape::Corner);
    const auto lines = stage.itemsOf(AnchorShape::Line);
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto* item : corners) EXPECT_EQ(item->id, c.id);
    for (const auto* item : lines) EXPECT_EQ(item->id, c.id);
  }
}

TEST_F(MoveAnchorTest, CameraScopesShowAxisHandlesThatMoveOneValue) {
  AnchorStage stage(0, 30);
  auto output = std::make_shared<PlaceOutput>();
  output->x.setValue(100, 0);
  output->y.setValue(50, 0);
  stage.chain({std::make_shared<PlainInput>(), output});
  stage.focus();
  stage.services.scope.camera = true;
  stage.services.cameraView = OutputView().getScreenMatrix(1920, 1080);
  output->drawAnchor(stage.context, 200, 100);

  const auto lines = stage.itemsOf(AnchorShape::Line);
  ASSERT_EQ(lines.size(), 3u);
  const std::uint32_t axes[3] = {Flag::kAxisX, Flag::kAxisY, Flag::kAxisZ};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k]->flags, Flag::kAxisHandle | axes[k]);
    EXPECT_EQ(lines[k]->position, (Anchor::Vector4{100, 50, 0, 1}));
  }
  expectAt(lines[0]->points[1], 60, 50);  // 40 along -x
  expectAt(lines[2]->points[1], 100 * 1024 / 984.0f, 50 * 1024 / 984.0f);  // nearer the viewer
  EXPECT_EQ(wholeObject(stage)->flags & ~kDrawn, Flag::kObject);  // no snapping under a camera
  ASSERT_TRUE(stage.services.cameraTarget);
  EXPECT_EQ(*stage.services.cameraTarget, (std::array<float, 3>{100, 50, 0}));

  Anchor::AnchorEvent event = stage.eventFor(*lines[1], AnchorEventKind::Drag);
  event.param0[0] = 2;  // the canvas's factor for this handle's length on screen
  event.x = 7, event.y = 10;
  output->anchorEvent(event, 0);
  EXPECT_NEAR(value(output->x), 100, 1e-9);
  EXPECT_NEAR(value(output->y), 70, 0.05);
  EXPECT_NEAR(value(output->z), 0, 1e-9);
}

TEST_F(MoveAnchorTest, ScopesDecideWhetherAnchorsSnap) {
  struct Case {
    const char* name;
    bool camera, group, groupSnapping;
    std::uint32_t snapBits;
  };
  const Case cases[] = {
      {"no scope", false, false, false, Flag::kSnap},
      {"a group that only moves", false, true, true, Flag::kSnap},
      {"a group that turns or scales", false, true, false, 0},
      {"a camera", true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 90, {30, 60});
    auto output = std::make_shared<PlaceOutput>();
    move(output->x, m.linear, {0, 100, 200, 300});
    stage.chain({std::make_shared<PlainInput>(), output});
    stage.focus();
    stage.services.scope = {c.camera, c.group, c.groupSnapping, {1, 0.5f, 1, 2}};
    stage.services.groupView = stage.services.cameraView = OutputView().getScreenMatrix(1920, 1080);
    output->drawAnchor(stage.context, 200, 100);
    EXPECT_EQ(wholeObject(stage)->flags & ~kDrawn,
              Flag::kObject | c.snapBits | (c.snapBits != 0 ? Flag::kSnapTarget : 0));
    const auto sections = sectionAnchors(stage);
    EXPECT_EQ(sections.size(), 4u);
    for (const auto* item : sections)
      EXPECT_EQ(item->flags & ~Flag::kTooltip, Flag::kSectionPoint | c.snapBits) << item->id;
    // The group's centre is marked in its own colour.
    const auto marks = stage.itemsOf(AnchorShape::ColorPoint);
    ASSERT_EQ(marks.size(), c.group ? 1u : 0u);
    if (c.group) {
      EXPECT_EQ(marks[0]->color, (System::RGBA{0, 1, 0, 1}));
      EXPECT_EQ(marks[0]->points[0], (Anchor::Point2{0.5f, 0.25f}));
    }
  }
}

TEST_F(MoveAnchorTest, ADraggedObjectSnapsToTheCornersOfOthers) {
  struct Case {
    const char* name;
    bool snapSetting, otherSelected;
    std::int32_t step1, step2;
    double x1, x2;
  };
  const Case cases[] = {
      {"snaps, then follows the pointer", true, false, 95, 120, 100, 120},
      {"setting off", false, false, 95, 120, 95, 120},
      {"the other one is dragged too", true, true, 95, 120, 95, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnchorStage stage(0, 30);
    auto dragged = std::make_shared<PlaceOutput>();
    stage.chain({std::make_shared<PlainInput>(), dragged});
    stage.focus();
    stage.object->selected = true;
    // Another object 200 pixels to the right on the same canvas.
    auto other = std::make_shared<Edit::Object>(0, 30);
    auto otherOutput = std::make_shared<PlaceOutput>();
    otherOutput->x.setValue(200, 0);
    other->effects = {std::make_shared<PlainInput>(), otherOutput};
    other->selected = c.otherSelected;
    Render::RenderObject otherContext = stage.context;
    otherContext.object = other;
    otherContext.currentObject = other;
    dragged->drawAnchor(stage.context, 100, 100);
    otherOutput->drawAnchor(otherContext, 100, 100);
    stage.canvas.collectSnapPoints();
    stage.services.settings.moveSnap = c.snapSetting;

    Anchor::AnchorEvent event = stage.eventFor(*wholeObject(stage), AnchorEventKind::Drag);
    event.x = c.step1;  // its right edge 5 pixels short of the other's left edge
    dragged->anchorEvent(event, 0);
    EXPECT_NEAR(value(dragged->x), c.x1, 1e-3);
    EXPECT_NEAR(value(dragged->y), 0, 1e-3);
    event.x = c.step2;
    dragged->anchorEvent(event, 0);
    EXPECT_NEAR(value(dragged->x), c.x2, 1e-3);
  }
}

TEST_F(MoveAnchorTest, GroupAndCameraControlsPlaceTheirAnchorsAtTheContextMovedByXYZ) {
  AnchorStage stage(0, 30);
  auto control = std::make_shared<PlaceOutput>(kControl);
  control->x.setValue(5, 0);
  control->y.setValue(-6, 0);
  control->z.setValue(7, 0);
  stage.chain({control});
  stage.context.ox = 10, stage.context.oy = 20, stage.context.oz = 30;
  stage.context.rz = 45;
  const OutputView view = control->getControlOutputView(stage.context);
  EXPECT_EQ(view.x, 15);
  EXPECT_EQ(view.y, 14);
  EXPECT_EQ(view.z, 37);
  EXPECT_EQ(view.rotationZ, 45);
}
