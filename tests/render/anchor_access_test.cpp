#include <gtest/gtest.h>

#include <algorithm>

#include "edit/object.h"
#include "edit/scene.h"
#include "effect/anchor_effect.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "render/anchor_access.h"
#include "render/render_operations.h"
#include "system/installer.h"

namespace {

using Effect::Matrix4;

// An output that places its object at a fixed point.
class FixedOutput : public Effect::EffectBase {
 public:
  FixedOutput() : EffectBase(L"固定", Effect::kOutput, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<FixedOutput>(); }
  Effect::OutputView getOutputView(Render::RenderObject& context) override {
    Effect::OutputView view = context.getPlacementView();
    view.x += 300, view.y -= 100;
    return view;
  }
};

class Input : public Effect::EffectBase {
 public:
  Input() : EffectBase(L"入力", Effect::kInput, Effect::kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Input>(); }
};

class Centre : public Effect::MoveXYAnchorEffect {
 public:
  Centre() : MoveXYAnchorEffect(L"中心", Effect::kFilter, Effect::kVideo) { anchorGroup = &group; }
  std::shared_ptr<EffectBase> create() override { return std::make_shared<Centre>(); }
  Effect::EffectItemNumber x{items, L"X", 0, -4000, 4000, 0.1};
  Effect::EffectItemNumber y{items, L"Y", 0, -4000, 4000, 0.1};
  Effect::EffectItemNumberGroup group{items, L"Group", {&x, &y}};
};

std::shared_ptr<Edit::Object> objectWith(std::int32_t layer, std::shared_ptr<Effect::EffectBase> head) {
  auto object = std::make_shared<Edit::Object>(0, 30, layer);
  object->effects.push_back(std::move(head));
  return object;
}

class AnchorAccessTest : public ::testing::Test {
 protected:
  AnchorAccessTest() {
    scene->focusObject = object;
    context.scene = scene;
    Render::setCurrentObject(context, object);
    context.scopeObjects = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>(1, object);
  }
  std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(0, 0);
  std::shared_ptr<Centre> centre = std::make_shared<Centre>();
  std::shared_ptr<Edit::Object> object = [this] {
    auto o = objectWith(0, std::make_shared<Input>());
    o->effects.push_back(std::make_shared<FixedOutput>());
    o->effects.push_back(centre);
    return o;
  }();
  Render::RenderObject context;
  std::atomic<std::int32_t> visibleClipping{1}, cameraGrid{1}, cameraFreeView{0};
  Render::AnchorAccess access{visibleClipping, cameraGrid, cameraFreeView};
};

}  // namespace

TEST_F(AnchorAccessTest, ObjectsAnswerFromTheEditModel) {
  EXPECT_EQ(&access.getTiming(*object), static_cast<const Effect::ObjectTiming*>(object.get()));
  EXPECT_EQ(access.getEffects(*object).size(), 3u);
  EXPECT_TRUE(access.isFocusObject(context));
  EXPECT_FALSE(access.isLayerLocked(context));
  scene->getLayerObjectList(0).layer->lock = 1;
  EXPECT_TRUE(access.isLayerLocked(context));
  object->layer = -1;  // not placed: the shared default layer
  EXPECT_FALSE(access.isLayerLocked(context));
  object->clipping = 1, object->selected = 1;
  EXPECT_TRUE(access.isClippingObject(*object));
  EXPECT_TRUE(access.isSelected(*object));
  visibleClipping = 0;
  EXPECT_FALSE(access.getSettings().visibleClipping);
}

TEST_F(AnchorAccessTest, MatricesFollowTheScopesControls) {
  Effect::OutputView view;
  view.x = 40, view.z = 100;
  const Matrix4 screen = view.getScreenMatrix(1920, 1080);
  Effect::AnchorServices::Matrices m = access.getMatrices(context, view);
  const Anchor::Vector4 origin = Anchor::transform({40, 0, 100, 1}, m.transform);
  EXPECT_NEAR(origin[0] / origin[3], 2 * 40.0 / 1920, 1e-5);  // positions move in frame pixels
  const Anchor::Vector4 far = Anchor::transform({0, 0, 0, 1}, m.world * m.view);
  const Anchor::Vector4 expected = Anchor::transform({0, 0, 0, 1}, view.getLocalMatrix() * screen);
  EXPECT_EQ(far, expected);

  auto group = std::make_shared<Effect::GroupControl>();
  group->world = Matrix4::translation(10, 20, 0);
  group->viewProjection = Matrix4::scaling(2, 2, 2);
  group->translationOnly = false;
  auto camera = std::make_shared<Effect::CameraControl>();
  camera->viewProjection = Matrix4::scaling(3, 3, 3);
  view.groupObject = context.groupObject = objectWith(0, group);
  m = access.getMatrices(context, view);
  EXPECT_EQ(Anchor::transform({1, 0, 0, 1}, m.transform), (Anchor::Vector4{22, 40, 0, 1}));
  view.cameraObject = context.cameraObject = objectWith(0, camera);
  m = access.getMatrices(context, view);
  EXPECT_EQ(Anchor::transform({1, 0, 0, 1}, m.transform), (Anchor::Vector4{33, 60, 0, 1}));
  EXPECT_EQ(m.view.m[0][0], 3);

  const Effect::AnchorServices::Scope scope = access.getScope(context);
  EXPECT_TRUE(scope.camera && scope.group);
  EXPECT_FALSE(scope.groupSnapping);
  EXPECT_EQ(scope.groupPosition, (Anchor::Vector4{30, 60, 0, 1}));
  access.setCameraTarget(context, {1, 2, 3});
  EXPECT_EQ(camera->target, (std::array<float, 3>{11, 22, 3}));
}

TEST_F(AnchorAccessTest, AFiltersCentreIsPlacedByItsObjectsOutput) {
  Anchor::AnchorList list;
  context.anchors = &list;
  centre->x.setValue(15, 0);
  {
    System::Installer rendering(Effect::neighbours().anchors, &access);
    Render::drawFilterAnchors(context, 200, 100);
  }
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0]->id, Anchor::kWholeObjectId);
  EXPECT_NEAR(list.items[0]->points[0][0], 2 * 315.0 / 1920, 1e-5);
  EXPECT_NEAR(list.items[0]->points[0][1], 2 * 100.0 / 1080, 1e-5);
}

TEST_F(AnchorAccessTest, TheCameraAndTheParticleEmitterShowTheirAnchorsWhereTheirItemsPlaceThem) {
  Anchor::AnchorList list;
  context.anchors = &list;
  System::Installer rendering(Effect::neighbours().anchors, &access);

  // A control object's anchor is drawn the way the render task draws it.
  auto camera = std::make_shared<Effect::CameraControl>();
  camera->x.setValue(100, 0);
  camera->y.setValue(50, 0);
  camera->z.setValue(0, 0);
  Render::setCurrentObject(context, objectWith(0, camera));
  context.fixedSize = true;
  // The camera shows its position in free view, as its scope's start sets
  // it there.
  camera->freeView = true;
  camera->drawAnchor(context, 0, 0);
  const auto position = std::find_if(list.items.begin(), list.items.end(), [](const auto& item) {
    return item->id == Anchor::kWholeObjectId && item->shape == Anchor::AnchorShape::CircleLarge;
  });
  ASSERT_NE(position, list.items.end());
  EXPECT_NEAR((*position)->points[0][0], 2 * 100.0 / 1920, 1e-5);
  EXPECT_NEAR((*position)->points[0][1], -2 * 50.0 / 1080, 1e-5);

  list.clear();
  context.fixedSize = false;
  auto particles = std::make_shared<Effect::ParticleOutput>();
  particles->x.setValue(30, 0);
  particles->y.setValue(-20, 0);
  auto emitter = objectWith(0, std::make_shared<Input>());
  emitter->effects.push_back(particles);
  Render::setCurrentObject(context, emitter);
  context.scopeObjects = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>(1, emitter);
  context.ox = 5;
  Render::drawOutputAnchors(context, 200, 100);
  ASSERT_EQ(list.items.size(), 1u);
  const Anchor::AnchorItem& outline = *list.items[0];
  EXPECT_EQ(outline.shape, Anchor::AnchorShape::Outline);
  EXPECT_EQ(outline.position, (Anchor::Vector4{35, -20, 0, 1}));
  Anchor::AnchorCanvas canvas;
  canvas.frame = {0, 0, 1920, 1080};
  Anchor::AnchorEvent event(outline, Anchor::AnchorEventKind::Drag, &canvas);
  event.x = 10, event.y = -4;
  EXPECT_TRUE(particles->anchorEvent(event, 0));
  EXPECT_NEAR(particles->x.getPointValue(0), 40, 0.011);
  EXPECT_NEAR(particles->y.getPointValue(0), -24, 0.011);
}
