// The camera control's anchors in preview frames rendered by the real walk,
// and the drags the canvas sends them: the target marker, the camera-view
// switch and its colours, the canvas anchor with its orbit, and the orbit,
// zoom and pan of the camera's items, of a camera whose target follows it,
// and in free view of the scene's display camera.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numbers>

#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/scene.h"
#include "effect/anchor_list.h"
#include "effect/movement.h"
#include "effects/builtin_effects.h"
#include "frame_fixture.h"
#include "system/installer.h"

namespace {

using EffectsTesting::setNumber;
using Vec3 = std::array<float, 3>;
using Anchor::AnchorItem;

constexpr std::int32_t kWidth = 64, kHeight = 48;
constexpr float kTurn = 2 * std::numbers::pi_v<float> * 0.0005f;

// The free-view switch as the windows would keep it.
class FreeViewSwitch : public Edit::CommandUi {
 public:
  explicit FreeViewSwitch(std::atomic<std::int32_t>& setting) : setting_(setting) {}
  void setDisplayAid(Edit::DisplayAid aid, bool enable) override {
    if (aid == Edit::DisplayAid::CameraFreeView) setting_ = enable ? 1 : 0;
  }

 private:
  std::atomic<std::int32_t>& setting_;
};

class CameraAnchorTest : public EffectsTesting::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    resetScene(kWidth, kHeight);
    object_ = addControl(Effect::CameraControl::kName, 0);
    camera_ = std::dynamic_pointer_cast<Effect::CameraControl>(object_->effects.front());
    setEye({0, -400, -600});
    // The frame drawn 1:1 on the canvas.
    canvas_.frame = {0, 0, kWidth, kHeight};
  }
  void TearDown() override {
    worker().cameraFreeView = 0;
    FrameTest::TearDown();
  }

  void setEye(const Vec3& eye) {
    setNumber(*camera_, L"X", eye[0]);
    setNumber(*camera_, L"Y", eye[1]);
    setNumber(*camera_, L"Z", eye[2]);
  }
  Vec3 eye() const {
    return {static_cast<float>(camera_->x.getPointValue(0)), static_cast<float>(camera_->y.getPointValue(0)),
            static_cast<float>(camera_->z.getPointValue(0))};
  }

  // The camera's anchors of a preview frame.
  std::vector<AnchorItem> anchors(std::int32_t frame = 0) {
    auto done = std::make_shared<std::promise<std::vector<AnchorItem>>>();
    auto result = done->get_future();
    const Effect::EffectBase* key = camera_.get();
    worker().requestRenderingFrame(Render::RenderTaskType::Preview, frame,
                                   [done, key](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList& list) {
                                     std::vector<AnchorItem> items;
                                     for (const auto& item : list.items)
                                       if (item->effectKey == key) items.push_back(*item);
                                     done->set_value(items);
                                   });
    EXPECT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return result.get();
  }
  static const AnchorItem* find(const std::vector<AnchorItem>& items, Anchor::AnchorShape shape) {
    for (const AnchorItem& item : items)
      if (item.shape == shape) return &item;
    return nullptr;
  }
  AnchorItem canvasAnchor(std::int32_t frame = 0) {
    const std::vector<AnchorItem> items = anchors(frame);
    const AnchorItem* canvas = find(items, Anchor::AnchorShape::Canvas);
    EXPECT_NE(canvas, nullptr);
    return canvas != nullptr ? *canvas : AnchorItem();
  }

  // A right drag over the canvas in steps of the pointer, as the canvas
  // sends them inside an update section.
  void drag(const AnchorItem& item, const std::vector<std::pair<std::int32_t, std::int32_t>>& steps,
            std::uint32_t modifiers = 0) {
    Anchor::AnchorEvent event(item, Anchor::AnchorEventKind::RightDrag, &canvas_);
    for (const auto& [dx, dy] : steps) {
      Edit::UpdateSection section = edit().beginUpdate();
      event.dx = dx, event.dy = dy;
      event.x += dx, event.y += dy;
      EXPECT_TRUE(camera_->anchorEvent(event, modifiers));
    }
  }

  // Where the orbit puts the eye.
  static Vec3 orbit(const Vec3& centre, float polar, float azimuth, float distance) {
    return {centre[0] + distance * std::sin(polar) * std::sin(azimuth), centre[1] + distance * std::cos(polar),
            centre[2] + distance * std::sin(polar) * std::cos(azimuth)};
  }
  static void expectNear(const Vec3& a, const Vec3& b, float tolerance = 0.02f) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << "component " << k;
  }

  std::shared_ptr<Edit::Object> object_;
  std::shared_ptr<Effect::CameraControl> camera_;
  Anchor::AnchorCanvas canvas_{};
};

TEST_F(CameraAnchorTest, TheCanvasAnchorCarriesTheOrbitAndTheSwitchItsState) {
  std::vector<AnchorItem> items = anchors();
  ASSERT_NE(find(items, Anchor::AnchorShape::Canvas), nullptr);
  const AnchorItem& canvas = *find(items, Anchor::AnchorShape::Canvas);
  EXPECT_EQ(canvas.id, Anchor::kWholeObjectId);
  EXPECT_EQ(canvas.flags, Anchor::Flag::kFreeDrag);
  EXPECT_EQ(canvas.param1, (Anchor::Vector4{0, 0, 0, 1}));
  // d = eye - target = (0, -400, -600).
  EXPECT_NEAR(canvas.param2[0], std::atan2(600.0f, -400.0f), 1e-5);
  EXPECT_NEAR(canvas.param2[1], std::atan2(0.0f, -600.0f), 1e-5);
  EXPECT_NEAR(canvas.param2[2], std::sqrt(400.0f * 400 + 600 * 600), 1e-2);
  EXPECT_EQ(canvas.param2[3], 0);
  // The target lies at the picture's centre.
  ASSERT_EQ(canvas.points.size(), 1u);
  EXPECT_NEAR(canvas.points[0][0], 0, 1e-5);
  EXPECT_NEAR(canvas.points[0][1], 0, 1e-5);
  const AnchorItem* area = find(items, Anchor::AnchorShape::Icon);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->id, Anchor::kCameraViewId);
  const System::RGBA editable = area->color;
  // Not focused: no target marker; the position anchors only in free view.
  EXPECT_EQ(find(items, Anchor::AnchorShape::Point), nullptr);
  EXPECT_EQ(find(items, Anchor::AnchorShape::CircleLarge), nullptr);

  {
    Edit::UpdateSection section = edit().beginUpdate();
    section.getScene().focusObject = object_;
  }
  items = anchors();
  ASSERT_NE(find(items, Anchor::AnchorShape::Point), nullptr);
  EXPECT_NEAR(find(items, Anchor::AnchorShape::Point)->points[0][0], 0, 1e-5);

  // A moving camera between its section points cannot be dragged there.
  Effect::LinearMove linear;
  camera_->x.setMovement(&linear);
  camera_->x.values.assign(2, 0);
  items = anchors(50);
  ASSERT_NE(find(items, Anchor::AnchorShape::Icon), nullptr);
  EXPECT_NE(find(items, Anchor::AnchorShape::Icon)->color, editable);
  const AnchorItem fixed = *find(items, Anchor::AnchorShape::Canvas);
  EXPECT_EQ(fixed.id, Anchor::kWholeObjectId);
  drag(fixed, {{40, 0}});
  EXPECT_EQ(eye(), (Vec3{0, -400, -600}));
  // On its first point it can, and the drag writes that point.
  const AnchorItem first = canvasAnchor(0);
  EXPECT_EQ(first.id, 0);
  drag(first, {{40, 0}});
  EXPECT_NE(camera_->x.getPointValue(0), 0);
  EXPECT_EQ(camera_->x.getPointValue(1), 0);
}

TEST_F(CameraAnchorTest, ARightDragOrbitsZoomsAndPansTheCamera) {
  const float distance = std::sqrt(400.0f * 400 + 600 * 600);
  const float polar = std::atan2(600.0f, -400.0f), azimuth = std::atan2(0.0f, -600.0f);

  // Turning: 100 pixels right and 30 down, in two steps.
  drag(canvasAnchor(), {{60, 10}, {40, 20}});
  expectNear(eye(), orbit({0, 0, 0}, polar + 30 * kTurn, azimuth + 100 * kTurn, distance));

  // The polar angle stops just short of straight down and up.
  setEye({0, -400, -600});
  drag(canvasAnchor(), {{0, 5000}});
  expectNear(eye(), orbit({0, 0, 0}, 3.1405928f, azimuth, distance));
  setEye({0, -400, -600});
  drag(canvasAnchor(), {{0, -5000}});
  expectNear(eye(), orbit({0, 0, 0}, 0.001f, azimuth, distance));

  // Ctrl: 10 pixels up bring the eye 80 nearer; never nearer than 4.
  setEye({0, -400, -600});
  drag(canvasAnchor(), {{0, -10}}, Effect::CameraControl::kModifierControl);
  expectNear(eye(), orbit({0, 0, 0}, polar, azimuth, distance - 80));
  drag(canvasAnchor(), {{0, -1000}}, Effect::CameraControl::kModifierControl);
  expectNear(eye(), orbit({0, 0, 0}, polar, azimuth, 4), 0.01f);

  // Shift: the target moves opposite to the pointer (12 pixels left and 8
  // down in the old picture), the eye with it.
  setEye({0, -400, -600});
  const AnchorItem pan = canvasAnchor();
  drag(pan, {{12, -8}}, Effect::CameraControl::kModifierShift);
  const Vec3 offset{static_cast<float>(camera_->targetX.getPointValue(0)),
                    static_cast<float>(camera_->targetY.getPointValue(0)),
                    static_cast<float>(camera_->targetZ.getPointValue(0))};
  const Anchor::Vector4 moved = Anchor::transform({offset[0], offset[1], offset[2], 1}, pan.matrix);
  EXPECT_NEAR(moved[0] / moved[3] * kWidth / 2, -12, 0.05);
  EXPECT_NEAR(-moved[1] / moved[3] * kHeight / 2, 8, 0.05);
  expectNear(eye(), orbit(offset, polar, azimuth, distance));
}

TEST_F(CameraAnchorTest, ACameraWhoseTargetFollowsItMovesWithoutTurning) {
  // The target layer names the camera's own layer: the target is the eye
  // plus the offsets.
  camera_->targetLayer.setValue(object_->layer + 1, 0);
  setEye({10, 20, -500});
  AnchorItem canvas = canvasAnchor();
  EXPECT_EQ(canvas.param2[3], 1);
  // The offset (0, 0, 0) counts as (0, 0, 1): Ctrl moves along z.
  drag(canvas, {{0, -5}}, Effect::CameraControl::kModifierControl);
  expectNear(eye(), {10, 20, -460});
  setNumber(*camera_, L"目標Y", 30);
  setNumber(*camera_, L"目標Z", 40);
  drag(canvasAnchor(), {{0, 10}}, Effect::CameraControl::kModifierControl);
  expectNear(eye(), {10, 20 - 48, -460 - 64});
  // A plain drag moves the eye across the picture, opposite to the
  // pointer, by the pointer's pixels at the target's depth (100 at focal
  // 1024).
  setEye({10, 20, -500});
  setNumber(*camera_, L"目標Y", 0);
  setNumber(*camera_, L"目標Z", 100);
  drag(canvasAnchor(), {{16, 0}});
  expectNear(eye(), {10 - 16 * 100 / 1024.0f, 20, -500}, 0.01f);
}

TEST_F(CameraAnchorTest, TheTargetLayerLendsItsObjectsPositionWhenItShowsOne) {
  auto picture = addPicture(EffectsTesting::solidPicture(4, 4, {1, 1, 1, 1}), 1);
  Effect::EffectBase& output = *picture->effects.at(1);
  setNumber(output, L"X", 100);
  setNumber(output, L"Y", -50);
  setNumber(output, L"Z", 30);
  setNumber(*camera_, L"目標X", 5);
  struct Case {
    const char* name;
    std::int32_t layer;  // 1-based
    bool disabled;
    Anchor::Vector4 target;
  };
  const Case cases[] = {{"the picture's layer", 2, false, {105, -50, 30, 1}},
                        {"its input disabled", 2, true, {5, 0, 0, 1}},
                        {"an empty layer", 7, false, {5, 0, 0, 1}},
                        {"none", 0, false, {5, 0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picture->effects.front()->disable = c.disabled ? 1 : 0;
    camera_->targetLayer.setValue(c.layer, 0);
    const AnchorItem canvas = canvasAnchor();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(canvas.param1[k], c.target[k], 1e-3) << "component " << k;
  }
}

TEST_F(CameraAnchorTest, FreeViewMovesTheDisplayCameraAndTheSwitchTogglesIt) {
  FreeViewSwitch ui(worker().cameraFreeView);
  System::Installer installed(Edit::neighbours().ui, static_cast<Edit::CommandUi*>(&ui));
  std::vector<AnchorItem> items = anchors();
  ASSERT_NE(find(items, Anchor::AnchorShape::Icon), nullptr);
  Anchor::AnchorEvent click(*find(items, Anchor::AnchorShape::Icon), Anchor::AnchorEventKind::Click, &canvas_);
  EXPECT_TRUE(camera_->anchorEvent(click, 0));
  ASSERT_EQ(worker().cameraFreeView, 1);

  {
    Edit::UpdateSection section = edit().beginUpdate();
    Effect::CameraRecord& display = section.getScene().displayCamera;
    display = Effect::CameraRecord{};
    display.eye[0] = 0, display.eye[1] = -300, display.eye[2] = -1200;
  }
  items = anchors();
  // The position anchors show, and the orbit is the display camera's.
  EXPECT_NE(find(items, Anchor::AnchorShape::CircleLarge), nullptr);
  const AnchorItem canvas = *find(items, Anchor::AnchorShape::Canvas);
  EXPECT_EQ(canvas.param2[3], 0);
  const float distance = std::hypot(300.0f, 1200.0f);
  EXPECT_NEAR(canvas.param2[2], distance, 0.01);
  const float polar = canvas.param2[0], azimuth = canvas.param2[1];
  drag(canvas, {{50, 0}});
  const Effect::CameraRecord& display = edit().getCurrentScene()->displayCamera;
  expectNear({display.eye[0], display.eye[1], display.eye[2]}, orbit({0, 0, 0}, polar, azimuth + 50 * kTurn, distance));
  expectNear({display.target[0], display.target[1], display.target[2]}, {0, 0, 0});
  EXPECT_EQ(eye(), (Vec3{0, -400, -600}));  // the camera itself stays

  // Zoomed in closer than 256, the target keeps 256 from the eye.
  drag(canvasAnchor(), {{0, -1000}}, Effect::CameraControl::kModifierControl);
  const Vec3 e{display.eye[0], display.eye[1], display.eye[2]};
  const Vec3 t{display.target[0], display.target[1], display.target[2]};
  EXPECT_NEAR(std::hypot(e[0], e[1], e[2]), 4, 0.01);
  EXPECT_NEAR(std::hypot(t[0] - e[0], t[1] - e[1], t[2] - e[2]), 256, 0.01);
  // It looks the same way, across the old target.
  EXPECT_LT(t[0] * e[0] + t[1] * e[1] + t[2] * e[2], 0);

  EXPECT_TRUE(camera_->anchorEvent(click, 0));
  EXPECT_EQ(worker().cameraFreeView, 0);
}

}  // namespace
