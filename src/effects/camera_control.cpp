#include "effects/camera_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "edit/edit_command.h"
#include "edit/edit_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effects/camera_guides.h"
#include "effects/filter_passes.h"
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

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
Vec3 xyz(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 xyz(const Anchor::Vector4& v) { return {v[0], v[1], v[2]}; }

// Free view: a preview with "CameraFreeView" on looks through the scene's
// display camera.
bool viewsFreely(const Render::RenderObject& context) {
  AnchorServices* anchors = neighbours().anchors;
  return context.anchors != nullptr && anchors != nullptr && anchors->getSettings().cameraFreeView;
}

// The area anchor's colours: free view, a camera that can be moved here,
// one that cannot.
constexpr System::RGBA kFreeViewColor{0.5f, 0.5f, 0.5f, 1};
constexpr System::RGBA kEditableColor{0.25f, 0.75f, 0.25f, 1};
constexpr System::RGBA kFixedColor{1, 1, 1, 1};

// Orbit steps: radians per pixel of drag, pixels of distance per pixel of
// zoom, the polar angle's limits, and how near the display camera's
// target may come to its eye.
constexpr float kTurnPerPixel = 2 * std::numbers::pi_v<float> * 0.0005f;
constexpr float kZoomPerPixel = 8;
constexpr float kMinimumDistance = 4;
constexpr float kPolarMin = 0.001f, kPolarMax = 3.1405928f;
constexpr float kMinimumTargetDistance = 256;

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

std::array<std::array<float, 3>, 4> cornerPoints(const CameraView& camera, float width, float height) {
  const Matrix4 toWorld = inverse(camera.view);
  const float w = width / 2, h = height / 2, f = camera.focal;
  // View-space y points down the picture.
  const float corners[4][4] = {{-w, -h, f, 1}, {w, -h, f, 1}, {w, h, f, 1}, {-w, h, f, 1}};
  std::array<std::array<float, 3>, 4> points{};
  for (int i = 0; i < 4; ++i) {
    float p[4];
    toWorld.transform(corners[i], p);
    points[i] = {p[0], p[1], p[2]};
  }
  return points;
}

std::array<std::array<float, 3>, 4> cornerRays(const CameraView& camera, float width, float height) {
  std::array<std::array<float, 3>, 4> rays = cornerPoints(camera, width, height);
  for (Vec3& ray : rays) ray = normalize(sub(ray, camera.eye));
  return rays;
}

CameraControl::CommonResource::CommonResource() : constant(Passes::makeConstant(32)) {
  Passes::load(guide, "camera_guide");
}

CameraControl::CameraControl() : BuiltinEffectBase(kControl, kVideo, 4, L"オブジェクト制御") {
  anchorGroup = &group;
  targetLayer.zeroLabel = L"---";
  fieldOfView.zeroLabel = L"既定値";
}

bool CameraControl::isTargetRelative(const Render::RenderObject& context) const {
  return targetLayer.movement == defaultNoMove && !targetLayer.values.empty() && context.currentObject &&
         std::lround(targetLayer.getPointValue(0)) == context.currentObject->layer + 1;
}

std::array<float, 3> CameraControl::getTargetPoint(Render::RenderObject& context) const {
  const Vec3 offset{value(targetX, context), value(targetY, context), value(targetZ, context)};
  const auto layerOf = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
  if (isTargetRelative(context)) {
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

CameraRecord CameraControl::getViewingRecord(Render::RenderObject& context, float frameHeight) const {
  if (viewsFreely(context)) return static_cast<const Edit::Scene&>(*context.scene).displayCamera;
  return getOwnRecord(context, frameHeight);
}

CameraView CameraControl::getCameraView(Render::RenderObject& context, float width, float height) const {
  return computeCameraView(getViewingRecord(context, height), width, height);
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
  const auto h = static_cast<float>(frame.height);
  record = getOwnRecord(context, h);
  freeView = viewsFreely(context);
  // The scope's camera scripts may change the record before it is viewed.
  if (RenderServices* render = neighbours().render) render->prepareCameraScope(context);
  viewing = freeView ? static_cast<const Edit::Scene&>(*context.scene).displayCamera : record;
  const CameraView camera = computeCameraView(viewing, static_cast<float>(frame.width), h);
  view = camera.view;
  viewProjection = camera.viewProjection;
  focal = camera.focal;
  eye = camera.eye;
  look = camera.direction;
  // The scope's end draws the camera's anchors.
  context.anchors = nullptr;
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
  if (context.anchors != nullptr) drawGuides(context);
  OutputShaderEffect::compositeTransparentLayer(frame);
  if (RenderServices* render = neighbours().render) render->controlCameraScope(context);
}

void CameraControl::drawGuides(Render::RenderObject& context) {
  if (!common) return;
  Media::RenderBuffer& frame = *context.frameTarget;
  const auto& scene = static_cast<const Edit::Scene&>(*context.scene);
  AnchorServices* anchors = neighbours().anchors;
  std::vector<GuideBatch> guides;
  if (anchors == nullptr || anchors->getSettings().cameraGrid) guides.push_back(floorGrid(scene.gridStep, scene.gridRange));
  if (anchors != nullptr && anchors->isFocusObject(context))
    for (GuideBatch& axis : targetAxes(xyz(record.target))) guides.push_back(std::move(axis));
  if (freeView) {
    const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    const CameraView own = computeCameraView(record, w, h);
    for (GuideBatch& line : frustumGuides(own.eye, xyz(record.target), cornerPoints(own, w, h)))
      guides.push_back(std::move(line));
  }
  Effect::drawGuides(frame, common->guide, common->constant, viewProjection, focal, guides);
}

std::optional<std::array<std::int32_t, 6>> CameraControl::getWritableIndices(const ObjectTiming& object,
                                                                             std::int32_t id) const {
  const EffectItemNumber* members[6] = {&x, &y, &z, &targetX, &targetY, &targetZ};
  const auto boundaries = static_cast<std::int32_t>(object.boundaries.size());
  std::array<std::int32_t, 6> indices{};
  for (int k = 0; k < 6; ++k) {
    const EffectItemNumber& m = *members[k];
    const auto count = static_cast<std::int32_t>(m.values.size());
    if (id == Anchor::kWholeObjectId) {
      if (count != 1) return std::nullopt;
      continue;
    }
    if (count < 2) continue;
    if (count != boundaries + 2 || id < 0 || id >= count) return std::nullopt;
    if (m.movement != nullptr && !m.movement->isPointValueUsed(m, id)) return std::nullopt;
    indices[k] = id;
  }
  return indices;
}

void CameraControl::drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height) {
  AnchorServices* port = neighbours().anchors;
  if (port == nullptr || context.anchors == nullptr || !context.currentObject || !context.object) return;
  if (lock != 0 || port->isLayerLocked(context)) return;
  std::shared_ptr<EffectBase> entry;
  for (const auto& effect : port->getEffects(*context.currentObject))
    if (effect.get() == this) entry = effect;
  if (!entry) return;
  addCameraViewAnchors(context, entry);
  if (freeView) MoveEffect::drawAnchor(context, width, height);
}

void CameraControl::addCameraViewAnchors(Render::RenderObject& context, const std::shared_ptr<EffectBase>& entry) {
  AnchorServices& port = *neighbours().anchors;
  Anchor::AnchorList& list = *context.anchors;
  Anchor::Vector4 target{viewing.target[0], viewing.target[1], viewing.target[2], 1};
  // As the view has it: a target on the eye lies 1 ahead.
  if (xyz(target) == xyz(viewing.eye)) target[2] += 1;
  if (port.isFocusObject(context))
    list.addPointAnchor(entry, Anchor::transform({record.target[0], record.target[1], record.target[2], 1}, viewProjection),
                        std::nullopt);
  // The section point the frame is on, else the whole object.
  const ObjectTiming& object = port.getTiming(*context.currentObject);
  std::int32_t id = Anchor::kWholeObjectId;
  const bool moving = std::any_of(items.begin(), items.end(), [](const EffectItem* item) {
    const auto* number = dynamic_cast<const EffectItemNumber*>(item);
    return number != nullptr && number->values.size() >= 2;
  });
  const auto points = static_cast<std::int32_t>(object.boundaries.size()) + 2;
  for (std::int32_t i = 0; moving && i < points && id == Anchor::kWholeObjectId; ++i)
    if (getPointFrame(object, i) == context.frame) id = i;
  if (context.firstCameraScope) {
    Anchor::AnchorItem& area = list.addAreaAnchor(context.currentObject, entry, Anchor::kCameraViewId, nullptr);
    area.color = freeView                         ? kFreeViewColor
                 : getWritableIndices(object, id) ? kEditableColor
                                                  : kFixedColor;
  }
  Anchor::AnchorItem& canvas =
      list.addCanvasAnchor(context.currentObject, entry, id, Anchor::transform(target, viewProjection),
                           Anchor::Flag::kFreeDrag);
  const Vec3 d = sub(xyz(viewing.eye), xyz(viewing.target));
  canvas.matrix = viewProjection;
  canvas.position = canvas.startPosition = target;
  canvas.param0 = {value(targetX, context), value(targetY, context), value(targetZ, context), 1};
  canvas.param1 = target;
  canvas.param2 = {std::atan2(std::sqrt(d[0] * d[0] + d[2] * d[2]), d[1]), std::atan2(d[0], d[2]),
                   std::sqrt(dot(d, d)), !freeView && isTargetRelative(context) ? 1.0f : 0.0f};
}

bool CameraControl::anchorEvent(Anchor::AnchorEvent& event, std::uint32_t modifiers) {
  AnchorServices* port = neighbours().anchors;
  if (port == nullptr) return false;
  if (event.kind == Anchor::AnchorEventKind::Click && event.id == Anchor::kCameraViewId)
    Edit::EditCommand::setCameraFreeView(!port->getSettings().cameraFreeView);
  if (event.kind != Anchor::AnchorEventKind::RightDrag) return MoveEffect::anchorEvent(event, modifiers);
  dragCameraView(event, modifiers);
  return true;
}

void CameraControl::dragCameraView(Anchor::AnchorEvent& event, std::uint32_t modifiers) {
  AnchorServices& port = *neighbours().anchors;
  const bool shift = (modifiers & kModifierShift) != 0, control = (modifiers & kModifierControl) != 0;
  const bool free = port.getSettings().cameraFreeView;
  const std::optional<std::array<std::int32_t, 6>> indices =
      event.object ? getWritableIndices(port.getTiming(*event.object), event.id) : std::nullopt;
  EffectItemNumber* position[3] = {&x, &y, &z};
  EffectItemNumber* offsets[3] = {&targetX, &targetY, &targetZ};
  // The screen offset opposite to the pointer's, at the target's depth.
  const auto panned = [&] {
    const Anchor::Vector4 moved = event.getDraggedPoint(event.param1, event.matrix, -event.dx, -event.dy);
    return sub(xyz(moved), xyz(event.param1));
  };
  if (event.param2[3] != 0) {
    if (free || !indices) return;
    Vec3 delta;
    if (control) {
      Vec3 axis = normalize(xyz(event.param0));
      if (axis == Vec3{0, 0, 0}) axis = {0, 0, 1};
      delta = scale(axis, -static_cast<float>(event.dy) * kZoomPerPixel);
    } else {
      delta = panned();
    }
    for (int k = 0; k < 3; ++k)
      position[k]->setValue(position[k]->getPointValue((*indices)[k]) + delta[k], (*indices)[k]);
    return;
  }
  float& polar = event.param2[0];
  float& azimuth = event.param2[1];
  float& distance = event.param2[2];
  if (shift) {
    const Vec3 delta = panned();
    for (int k = 0; k < 3; ++k) event.param0[k] += delta[k], event.param1[k] += delta[k];
  } else if (control) {
    distance = std::max(kMinimumDistance, distance + static_cast<float>(event.dy) * kZoomPerPixel);
  } else {
    azimuth += static_cast<float>(event.dx) * kTurnPerPixel;
    polar = std::clamp(polar + static_cast<float>(event.dy) * kTurnPerPixel, kPolarMin, kPolarMax);
  }
  const Vec3 centre = xyz(event.param1);
  const Vec3 eye = add(centre, scale({std::sin(polar) * std::sin(azimuth), std::cos(polar),
                                      std::sin(polar) * std::cos(azimuth)},
                                     distance));
  if (free) {
    Edit::EditService* edit = Edit::EditService::Get();
    if (edit == nullptr || !edit->getCurrentScene()) return;
    Vec3 target = centre;
    const Vec3 d = sub(centre, eye);
    if (std::sqrt(dot(d, d)) < kMinimumTargetDistance) target = add(eye, scale(normalize(d), kMinimumTargetDistance));
    CameraRecord& display = edit->getCurrentScene()->displayCamera;
    for (int k = 0; k < 3; ++k) display.eye[k] = eye[k], display.target[k] = target[k];
    return;
  }
  if (!indices) return;
  for (int k = 0; k < 3; ++k) {
    position[k]->setValue(eye[k], (*indices)[k]);
    if (shift) offsets[k]->setValue(event.param0[k], (*indices)[k + 3]);
  }
}

}  // namespace Effect
