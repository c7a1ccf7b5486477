#pragma once
// The camera control: the control object that turns the layers after it
// into a 3-D scene seen through a perspective camera. The scene walk calls
// controlVideo twice per frame: at the scope's start (the context names no
// camera yet), which fixes the eye, the target, the roll and the focal
// distance, lets the camera lights of the scope add themselves and computes
// the matrices the scope's objects are drawn with; and at its end (the
// context names the camera), which lights the frame, resolves the
// transparent layer and runs the scope's post-process filters. In a
// preview with "CameraFreeView" on, the scene is seen through the scene's
// display camera instead, and the real camera shows as a guide.
//
// The matrices are recomputed by every scope start on the object thread and
// read there by the scope's drawing. The walk, which orders the scope's
// objects on the request thread, computes its own copy by value with
// getCameraView, so the two threads share no mutable state.
#include <array>
#include <optional>

#include "edit/scene.h"
#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

// A camera as 14 floats: eye, target and up (with w), roll ("tilt") in
// degrees and the focal distance in pixels (the distance drawn 1:1); the
// scene's display camera has the same form.
using CameraRecord = Edit::SceneDisplayCamera;
static_assert(sizeof(CameraRecord) == 14 * sizeof(float));

// What a camera record gives for a frame of w x h pixels.
struct CameraView {
  Matrix4 view;            // look-to, then the roll
  Matrix4 viewProjection;  // view times the projection
  std::array<float, 3> eye{0, 0, -1024};
  std::array<float, 3> direction{0, 0, 1};  // target - eye
  float focal = 1024;
};
CameraView computeCameraView(const CameraRecord& record, float width, float height);
// The corners of the picture at the focal distance (top-left, top-right,
// bottom-right, bottom-left) in world space, and the view rays through
// them, normalised.
std::array<std::array<float, 3>, 4> cornerPoints(const CameraView& camera, float width, float height);
std::array<std::array<float, 3>, 4> cornerRays(const CameraView& camera, float width, float height);

class CameraControl final : public BuiltinEffectBase<CameraControl, MoveEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraControl;
  CameraControl();
  // The guide shader and its constants (colour, depth scale).
  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader guide;
    std::shared_ptr<Platform::Gpu::Buffer> constant;
  };
  // Scope start or scope end, by whether the context names a camera.
  void controlVideo(Render::RenderObject& context) override;
  // The target's marker, the camera-view switch, the drag target of the
  // canvas and, in free view, the position anchors.
  void drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height) override;
  // A click on the camera-view switch toggles free view; a right drag
  // orbits (Ctrl: zooms, Shift: pans) the camera, or in free view the
  // scene's display camera.
  bool anchorEvent(Anchor::AnchorEvent& event, std::uint32_t modifiers) override;
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }
  // The context's placement moved by X, Y and Z; its anchors are drawn there.
  OutputView getOutputView(Render::RenderObject& context) override { return getControlOutputView(context); }

  // The camera's own record at the context's frame (the context's current
  // object is the camera) for a frame of that height.
  CameraRecord getOwnRecord(Render::RenderObject& context, float frameHeight) const;
  // The record it views the context's frame through: the scene's display
  // camera in free view, else its own.
  CameraRecord getViewingRecord(Render::RenderObject& context, float frameHeight) const;
  // The view it renders the context's frame with, for a frame of that size.
  CameraView getCameraView(Render::RenderObject& context, float width, float height) const;

  // Modifier bits of anchor events.
  static constexpr std::uint32_t kModifierShift = 0x2000;
  static constexpr std::uint32_t kModifierControl = 0x4000;

  std::shared_ptr<CommonResource> common;

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", -1024, -100000, 100000, 0.01};
  EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
  EffectItemNumber targetX{items, L"目標X", 0, -100000, 100000, 0.01};
  EffectItemNumber targetY{items, L"目標Y", 0, -100000, 100000, 0.01};
  EffectItemNumber targetZ{items, L"目標Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup targetGroup{items, L"Group2", {&targetX, &targetY, &targetZ}};
  EffectItemLayerObject targetLayer{items, L"目標レイヤー", 0, 0, 1000, 1};
  EffectItemNumber roll{items, L"傾き", 0, -3600, 3600, 0.01};
  EffectItemNumber fieldOfView{items, L"視野角", 0, 0, 120, 0.01};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};

  // Written by the scope start, read by the scope's drawing (object thread).
  CameraRecord record;  // its own
  CameraRecord viewing;
  bool freeView = false;
  Matrix4 view;
  Matrix4 viewProjection;
  float focal = 1024;
  std::array<float, 3> eye{0, 0, -1024};
  // Where the camera looks, for objects that face it.
  std::array<float, 3> look{0, 0, 1};
  // Where the focus object lies, set while its anchors are drawn.
  std::array<float, 3> target{};

 private:
  void startScope(Render::RenderObject& context);
  void endScope(Render::RenderObject& context);
  std::array<float, 3> getTargetPoint(Render::RenderObject& context) const;
  // The target follows the camera: the target layer names the camera's own.
  bool isTargetRelative(const Render::RenderObject& context) const;
  void drawGuides(Render::RenderObject& context);
  void addCameraViewAnchors(Render::RenderObject& context, const std::shared_ptr<EffectBase>& entry);
  void dragCameraView(Anchor::AnchorEvent& event, std::uint32_t modifiers);
  // The value index of X, Y, Z, 目標X, 目標Y, 目標Z at the anchor (the whole
  // object or a section point); none when some cannot be written there.
  std::optional<std::array<std::int32_t, 6>> getWritableIndices(const ObjectTiming& object, std::int32_t id) const;
};

}  // namespace Effect
