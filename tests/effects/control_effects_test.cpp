// The group control's matrices and flag, nested groups, and the time
// control's remapping of frames with repeat and frame drop.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "edit/object.h"
#include "effect/movement.h"
#include "effects/group_control.h"
#include "effects/time_control.h"
#include "media/gpu_image.h"

namespace {

using Point = std::array<float, 4>;

class ControlEffectsTest : public ::testing::Test {
 protected:
  ControlEffectsTest() {
    target_.width = 200;
    target_.height = 100;
  }

  // A group control object at frames 0..99 of the given layer.
  std::shared_ptr<Edit::Object> group(std::int32_t layer, std::shared_ptr<Effect::GroupControl>& control) {
    auto object = std::make_shared<Edit::Object>(0, 99, layer);
    control = std::make_shared<Effect::GroupControl>();
    object->effects.push_back(control);
    return object;
  }

  // Runs the control as the walk does, inside the enclosing group's scope.
  void run(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Edit::Object>& enclosing) {
    Render::RenderObject context;
    context.frameTarget = &target_;
    context.currentObject = object;
    context.object = object;
    context.groupObject = enclosing;
    object->effects.front()->controlVideo(context);
  }

  // Frame pixels (origin at the centre, y down) of an object point drawn
  // in the group's scope.
  Point project(const Effect::GroupControl& control, Point p) const {
    float world[4], clip[4];
    control.world.transform(p.data(), world);
    control.viewProjection.transform(world, clip);
    return {clip[0] / clip[3] * target_.width / 2, -clip[1] / clip[3] * target_.height / 2, clip[2] / clip[3],
            clip[3]};
  }

  Media::RenderBuffer target_;
};

TEST_F(ControlEffectsTest, ADefaultGroupLeavesTheScreenPlaneAsItIs) {
  std::shared_ptr<Effect::GroupControl> control;
  auto object = group(0, control);
  run(object, nullptr);
  const Point p = project(*control, {30, -20, 0, 1});
  EXPECT_NEAR(p[0], 30, 1e-3);
  EXPECT_NEAR(p[1], -20, 1e-3);
  EXPECT_TRUE(control->translationOnly);
}

TEST_F(ControlEffectsTest, TheGroupsTransformAndPerspective) {
  std::shared_ptr<Effect::GroupControl> control;
  auto object = group(0, control);
  // Scale 0 collapses every point onto the group's position.
  control->x.setValue(40, 0);
  control->y.setValue(-10, 0);
  control->zoom.setValue(0, 0);
  run(object, nullptr);
  Point p = project(*control, {25, 60, 0, 1});
  EXPECT_NEAR(p[0], 40, 1e-3);
  EXPECT_NEAR(p[1], -10, 1e-3);
  EXPECT_FALSE(control->translationOnly);

  // At X 100 a point 1024 deep is drawn at half size towards (100, 0).
  control->zoom.setValue(100, 0);
  control->x.setValue(100, 0);
  control->y.setValue(0, 0);
  run(object, nullptr);
  p = project(*control, {-90, 40, 1024, 1});
  EXPECT_NEAR(p[0], 100 + (10 - 100) / 2.0f, 1e-2);
  EXPECT_NEAR(p[1], 20, 1e-2);

  // Rotation about z by 90 degrees, then the move.
  control->x.setValue(0, 0);
  control->rotationZ.setValue(90, 0);
  run(object, nullptr);
  p = project(*control, {10, 0, 0, 1});
  EXPECT_NEAR(p[0], 0, 1e-3);
  EXPECT_NEAR(p[1], 10, 1e-3);
}

TEST_F(ControlEffectsTest, TranslationOnlyFlag) {
  struct Case {
    const wchar_t* item;
    double value;
    bool translationOnly;
  };
  const Case cases[] = {
      {L"X", 50, true},      {L"Y", -5, true},      {L"Z", 1, false},           {L"X軸回転", 1, false},
      {L"Y軸回転", 1, false}, {L"Z軸回転", 1, false}, {L"拡大率", 99.999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value);
    std::shared_ptr<Effect::GroupControl> outer, inner;
    auto outerObject = group(0, outer);
    auto innerObject = group(1, inner);
    for (Effect::EffectItem* item : outer->items) {
      if (item->name == c.item) static_cast<Effect::EffectItemNumber*>(item)->setValue(c.value, 0);
    }
    run(outerObject, nullptr);
    run(innerObject, outerObject);
    EXPECT_EQ(outer->translationOnly, c.translationOnly);
    EXPECT_EQ(inner->translationOnly, c.translationOnly);  // a plain inner group inherits it
  }
}

TEST_F(ControlEffectsTest, NestedGroupsComposeAndShareTheOutermostPerspective) {
  std::shared_ptr<Effect::GroupControl> outer, inner;
  auto outerObject = group(0, outer);
  auto innerObject = group(1, inner);
  outer->x.setValue(100, 0);
  outer->zoom.setValue(200, 0);
  inner->x.setValue(-60, 0);
  inner->y.setValue(10, 0);
  run(outerObject, nullptr);
  run(innerObject, outerObject);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(inner->viewProjection.m[i][j], outer->viewProjection.m[i][j]);
  // Inner moves, then the outer scale and move: (5 - 60) x 2 + 100.
  Point p = project(*inner, {5, 0, 0, 1});
  EXPECT_NEAR(p[0], -10, 1e-3);
  EXPECT_NEAR(p[1], 20, 1e-3);
  // Depth converges on the outer group's position, not the inner one's.
  p = project(*inner, {60, -10, 512, 1});  // inner-space origin at depth 1024 after the outer scale
  EXPECT_NEAR(p[0], 100 + (100 - 100) / 2.0f, 1e-2);
  EXPECT_NEAR(p[1], 0, 1e-2);
}

// The time control on an object of frames start..end.
class TimeControlTest : public ::testing::Test {
 protected:
  struct Remapped {
    std::int32_t frame;
    double position;
  };

  Remapped video(Effect::TimeControl& control, std::int32_t start, std::int32_t end, std::int32_t frame) {
    Render::RenderObject context = contextAt(start, end, frame);
    control.prepareVideo(context);
    return {context.frame, context.framePosition};
  }

  Render::RenderObject contextAt(std::int32_t start, std::int32_t end, std::int32_t frame) {
    Render::RenderObject context;
    auto object = std::make_shared<Edit::Object>(start, end, 0);
    context.scene = scene_;
    context.currentObject = object;
    context.object = object;
    context.frame = frame;
    context.framePosition = frame;
    Render::SectionTime::set(context.section, *object, frame, frame);
    return context;
  }

  // "位置" on a straight line from a to b over the object.
  void line(Effect::TimeControl& control, double a, double b) {
    control.position.setMovement(&speed_);
    control.position.values.assign(2, 0);
    control.position.setValue(a, 0);
    control.position.setValue(b, 1);
  }

  std::shared_ptr<Effect::SceneTiming> scene_ = std::make_shared<Effect::SceneTiming>();
  Effect::LinearSpeed speed_;
};

TEST_F(TimeControlTest, RemapsFramesWithRepeatAndFrameDrop) {
  struct Case {
    double from, to;  // the line of "位置"; from < 0 for a constant "to"
    std::int32_t repeat, drop, start, end, frame;
    std::int32_t expectFrame;
    double expectPosition;
  };
  const Case cases[] = {
      {0, 100, 1, 1, 100, 200, 150, 150, 150},   // the default line shows the frame itself
      {-1, 50, 1, 1, 100, 200, 130, 150, 150},   // a fixed 50 % freezes on the middle
      {-1, 50, 1, 1, 100, 200, 199, 150, 150},
      {-1, 50.5, 1, 1, 100, 200, 101, 150, 150.5},  // the fraction stays in the position
      {100, 0, 1, 1, 0, 100, 30, 70, 70},        // a falling line plays backwards
      {0, 100, 2, 1, 0, 100, 60, 19, 19},        // repeat 2: 120 mod 101
      {0, 100, 1, 3, 0, 100, 2, 0, 0},           // frame drop 3 holds 0, 1, 2 on 0
      {0, 100, 1, 3, 0, 100, 5, 3, 3},
      {0, 100, 1, 1, 40, 40, 40, 40, 40},        // a single-frame object stays at its start
      // t x repeat past 32 bits: 2.5e9 mod 30000001.
      {0, 100, 100, 1, 0, 30000000, 25000000, 9999917, 9999917},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " r" << c.repeat << " d" << c.drop << " f"
                                    << c.frame);
    Effect::TimeControl control;
    if (c.from < 0) {
      control.position.setValue(c.to, 0);
    } else {
      line(control, c.from, c.to);
    }
    control.repeat.value = c.repeat;
    control.frameDrop.value = c.drop;
    const Remapped r = video(control, c.start, c.end, c.frame);
    EXPECT_EQ(r.frame, c.expectFrame);
    EXPECT_NEAR(r.position, c.expectPosition, 1e-6);
  }
}

TEST_F(TimeControlTest, TheStraightLineShowsEveryFrameAsItIs) {
  Effect::TimeControl control;
  line(control, 0, 100);
  for (std::int32_t start : {0, 17, 1000}) {
    for (std::int32_t length : {1, 2, 3, 7, 29, 30, 99, 100, 101, 299, 1000}) {
      for (std::int32_t t = 0; t <= length; ++t) {
        const Remapped r = video(control, start, start + length, start + t);
        ASSERT_EQ(r.frame, start + t) << "start " << start << " length " << length << " position " << r.position;
      }
    }
  }
}

TEST_F(TimeControlTest, SoundFollowsRepeatButNotFrameDrop) {
  Effect::TimeControl control;
  line(control, 0, 100);
  control.repeat.value = 2;
  control.frameDrop.value = 3;
  Render::RenderAudioObject a;
  static_cast<Render::RenderObject&>(a) = contextAt(0, 100, 4);
  a.sampleRate = 48000;
  scene_->rate = 30000;
  scene_->scale = 1001;
  control.prepareAudio(a);
  EXPECT_EQ(a.frame, 8);  // 4 x 2, not held on 3
  EXPECT_NEAR(a.framePosition, 8, 1e-6);
  EXPECT_EQ(a.samplePosition, 12813);  // 8 x 48000 x 1001 / 30000 = 12812.8
}

}  // namespace
