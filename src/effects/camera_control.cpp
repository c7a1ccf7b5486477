#include "effects/camera_control.h"

#include <cmath>

#include "edit/object.h"
#include "edit/scene.h"
#include "effect/neighbours.h"
#include "effects/object_drawing.h"
#include "media/gpu_image.h"

namespace Effect {

namespace {

using Vec3 = std::array<float, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector stays zero.
Vec3 normalize(const Vec3& v) {
  const float length = std::sqrt(dot(v, v));
  return length > 0 ? Vec3{v[0] / length, v[1] / length, v[2] / length} : v;
}

float value(const EffectItemNumber& item, const Render::RenderObject& context) {
  return static_cast<float>(item.getValue(context));
}

// A layer's object at the context's frame, when it shows a picture: its
// position as its output reports it with no placement of the context.
Vec3 layerObjectPosition(const Render::RenderObject& context, std::int32_t layerNumber) {
  const auto& scene = static_cast<const Edit::Scene&>(*context.scene);
  const std::int32_t layer = layerNumber - 1;
  if (layerNumber < 1 || layer > scene.lastLayer || static_cast<std::size_t>(layer) >= scene.layers.size()) return {};
  const Edit::LayerObjectList& list = scene.getLayerObjectList(layer);
  if (list.layer && list.layer->hide != 0) return {};
  const std::shared_ptr<Edit::Object>& object = list.findObjectAtFrame(context.frame);
  if (!object || object->effects.size() < 2) return {};
  const EffectBase& input = *object->effects.front();
  if (input.kind != kInput || input.disable != 0 || !(input.media == kVideo || input.media == kVideoAudio)) return {};
  Render::RenderObject other;
  other.scene = context.scene;
  other.layer = layer;
  other.frame = context.frame;
  other.framePosition = context.framePosition;
  other.frameTarget = context.frameTarget;
  other.currentObject = object;
  other.object = object;
  Render::SectionTime::set(other.section, *object, other.frame, other.framePosition);
  other.scopeObjects = std::make_shared<std::vector<std::shared_ptr<Edit::Object>>>(1, object);
  const OutputView view = object->effects[1]->getOutputView(other);
  return {view.x, view.y, view.z};
}

}  // namespace

CameraView computeCameraView(const CameraRecord& record, float width, float height) {
  CameraView camera;
  Vec3 eye{record.eye[0], record.eye[1], record.eye[2]};
  Vec3 target{record.target[0], record.target[1], record.target[2]};
  if (eye == target) target[2] += 1;
  const Vec3 d = sub(target, eye);
  const float up[3] = {record.up[0], record.up[1], record.up[2]};
  camera.view = lookToMatrix(eye.data(), d.data(), up) * Matrix4::rotationZ(record.tilt);
  const float f = record.focal;
  Matrix4 p;
  p.m[0][0] = width > 0 ? 2 * f / width : 0;
  p.m[1][1] = height > 0 ? -2 * f / height : 0;
  p.m[2][2] = 0;
  p.m[2][3] = 1;
  p.m[3][2] = f / 20;
  p.m[3][3] = 0;
  camera.viewProjection = camera.view * p;
  camera.eye = eye;
  camera.direction = d;
  camera.focal = f;
  return camera;
}

std::array<std::array<float, 3>, 4> cornerRays(const CameraView& camera, float width, float height) {
  const Matrix4 toWorld = inverse(camera.view);
  const float w = width / 2, h = height / 2, f = camera.focal;
  // View-space y points down the picture.
  const float corners[4][4] = {{-w, -h, f, 1}, {w, -h, f, 1}, {w, h, f, 1}, {-w, h, f, 1}};
  std::array<std::array<float, 3>, 4> rays{};
  for (int i = 0; i < 4; ++i) {
    float p[4];
    toWorld.transform(corners[i], p);
    rays[i] = normalize(sub({p[0], p[1], p[2]}, camera.eye));
  }
  return rays;
}

CameraControl::CameraControl() : BuiltinEffectBase(kControl, kVideo, 4, L"オブジェクト制御") {
  anchorGroup = &group;
  targetLayer.zeroLabel = L"---";
  fieldOfView.zeroLabel = L"既定値";
}

std::array<float, 3> CameraControl::getTargetPoint(Render::RenderObject& context) const {
  const Vec3 offset{value(targetX, context), value(targetY, context), value(targetZ, context)};
  const auto layerOf = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
  if (targetLayer.movement == defaultNoMove && !targetLayer.values.empty() && context.currentObject &&
      layerOf(targetLayer.getPointValue(0)) == context.currentObject->layer + 1) {
    return {value(x, context) + offset[0], value(y, context) + offset[1], value(z, context) + offset[2]};
  }
  // The layers' positions as the values of scratch items that move as the
  // layer item does, so the target glides between section points.
  std::vector<EffectItem*> scratch;
  EffectItemNumber axes[3] = {{scratch, L"X", 0, -100000, 100000, 0.01},
                              {scratch, L"Y", 0, -100000, 100000, 0.01},
                              {scratch, L"Z", 0, -100000, 100000, 0.01}};
  for (EffectItemNumber& axis : axes) {
    const std::int32_t bounds[4] = {axis.defaultValue, axis.minimum, axis.maximum, axis.denominator};
    axis.copyValue(targetLayer);
    axis.defaultValue = bounds[0], axis.minimum = bounds[1], axis.maximum = bounds[2], axis.denominator = bounds[3];
  }
  for (std::size_t i = 0; i < targetLayer.values.size(); ++i) {
    const Vec3 p = layerObjectPosition(context, layerOf(targetLayer.getPointValue(static_cast<std::int32_t>(i))));
    for (int k = 0; k < 3; ++k) axes[k].setValue(p[k], static_cast<std::int32_t>(i));
  }
  return {value(axes[0], context) + offset[0], value(axes[1], context) + offset[1],
          value(axes[2], context) + offset[2]};
}

CameraRecord CameraControl::getOwnRecord(Render::RenderObject& context, float frameHeight) const {
  CameraRecord own;
  own.eye[0] = value(x, context), own.eye[1] = value(y, context), own.eye[2] = value(z, context);
  const Vec3 t = getTargetPoint(context);
  own.target[0] = t[0], own.target[1] = t[1], own.target[2] = t[2];
  const float angle = value(fieldOfView, context);
  own.focal = angle <= 0 ? 1024 : frameHeight * 0.5f / std::tan(angle * 0.5f * 0.017453292f);
  own.tilt = value(roll, context);
  return own;
}

CameraView CameraControl::getCameraView(Render::RenderObject& context, float width, float height) const {
  return computeCameraView(getOwnRecord(context, height), width, height);
}

void CameraControl::controlVideo(Render::RenderObject& context) {
  if (context.cameraObject) {
    endScope(context);
  } else {
    startScope(context);
  }
}

void CameraControl::startScope(Render::RenderObject& context) {
  // Objects in a camera's scope are not moved by an enclosing group.
  context.groupObject.reset();
  context.cameraObject = context.currentObject;
  if (context.frameTarget == nullptr) return;
  Media::RenderBuffer& frame = *context.frameTarget;
  frame.startCameraScope();
  record = getOwnRecord(context, static_cast<float>(frame.height));
  if (RenderServices* render = neighbours().render) render->prepareCameraScope(context);
  const CameraView camera =
      computeCameraView(record, static_cast<float>(frame.width), static_cast<float>(frame.height));
  view = camera.view;
  viewProjection = camera.viewProjection;
  focal = camera.focal;
  eye = camera.eye;
  look = camera.direction;
}

void CameraControl::endScope(Render::RenderObject& context) {
  if (context.frameTarget == nullptr) return;
  Media::RenderBuffer& frame = *context.frameTarget;
  if (!frame.lights.empty()) {
    CameraView camera;
    camera.view = view;
    camera.eye = eye;
    camera.focal = focal;
    OutputShaderEffect::applyCameraLights(
        frame, cornerRays(camera, static_cast<float>(frame.width), static_cast<float>(frame.height)));
  }
  OutputShaderEffect::compositeTransparentLayer(frame);
  if (RenderServices* render = neighbours().render) render->controlCameraScope(context);
}

}  // namespace Effect
