#include "render/anchor_access.h"

#include "edit/edit_command.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/scene.h"
#include "effects/builtin_effects.h"
#include "render/render_operations.h"
namespace Render {

using Edit::controlOf;

AnchorAccess::AnchorAccess(const std::atomic<std::int32_t>& visibleClippingObject, const std::atomic<std::int32_t>& cameraGrid,
                           const std::atomic<std::int32_t>& cameraFreeView)
    : visibleClippingObject_(visibleClippingObject), cameraGrid_(cameraGrid), cameraFreeView_(cameraFreeView) {}

const Effect::ObjectTiming& AnchorAccess::getTiming(const Edit::Object& object) { return object; }

const std::vector<std::shared_ptr<Effect::EffectBase>>& AnchorAccess::getEffects(const Edit::Object& object) {
  return object.effects;
}

bool AnchorAccess::isClippingObject(const Edit::Object& object) { return object.clipping != 0; }

bool AnchorAccess::isSelected(const Edit::Object& object) { return object.selected != 0; }

bool AnchorAccess::isLayerLocked(const RenderObject& context) {
  // An object that is not placed reads the shared default layer.
  return getScene(context).getLayerObjectList(context.currentObject->layer).layer->lock != 0;
}

bool AnchorAccess::isFocusObject(const RenderObject& context) {
  return context.currentObject && getScene(context).focusObject == context.currentObject;
}

Effect::AnchorServices::Settings AnchorAccess::getSettings() {
  Settings settings;
  if (const Edit::EditService* edit = Edit::EditService::Get()) {
    settings.centerAnchor = edit->displayObjectCenterAnchor != 0;
    settings.moveSnap = edit->anchorObjectMoveSnap != 0;
    settings.movePoint = edit->displayObjectMovePoint != 0;
  }
  settings.visibleClipping = visibleClippingObject_ != 0;
  settings.cameraGrid = cameraGrid_ != 0;
  settings.cameraFreeView = cameraFreeView_ != 0;
  return settings;
}

Effect::OutputView AnchorAccess::getOutputView(RenderObject& context) { return Render::getOutputView(context); }

Effect::AnchorServices::Scope AnchorAccess::getScope(const RenderObject& context) {
  Scope scope;
  scope.camera = context.cameraObject != nullptr;
  scope.group = context.groupObject != nullptr;
  if (const auto* group = controlOf<Effect::GroupControl>(context.groupObject)) {
    scope.groupSnapping = group->translationOnly;
    const auto* camera = controlOf<Effect::CameraControl>(context.cameraObject);
    scope.groupPosition =
        Anchor::transform({0, 0, 0, 1}, group->world * (camera != nullptr ? camera->viewProjection : group->viewProjection));
  }
  return scope;
}

Effect::AnchorServices::Matrices AnchorAccess::getMatrices(const RenderObject& context,
                                                           const Effect::OutputView& view) {
  const auto* group = controlOf<Effect::GroupControl>(view.groupObject);
  const auto* camera = controlOf<Effect::CameraControl>(view.cameraObject);
  const Edit::Scene& scene = getScene(context);
  Matrices m;
  m.world = Effect::getWorldMatrix(view);
  m.view = Effect::getViewProjectionMatrix(view, static_cast<float>(scene.width), static_cast<float>(scene.height));
  if (camera != nullptr) {
    m.transform = group != nullptr ? group->world * camera->viewProjection : camera->viewProjection;
  } else if (group != nullptr) {
    m.transform = group->world * group->viewProjection;
  } else {
    // Positions move in frame pixels whatever the object's depth.
    m.transform = Effect::Matrix4::translation(0, 0, -view.z) * m.view;
  }
  return m;
}

void AnchorAccess::setCameraTarget(const RenderObject& context, const std::array<float, 3>& position) {
  auto* camera = controlOf<Effect::CameraControl>(context.cameraObject);
  if (camera == nullptr) return;
  Anchor::Vector4 p{position[0], position[1], position[2], 1};
  if (const auto* group = controlOf<Effect::GroupControl>(context.groupObject)) p = Anchor::transform(p, group->world);
  camera->target = {p[0], p[1], p[2]};
}

const Anchor::AnchorIcon* AnchorAccess::getClippingIcon(bool visible) {
  return visible ? &Anchor::kClippingShownIcon : &Anchor::kClippingHiddenIcon;
}

std::array<float, 2> AnchorAccess::getFrameSize() {
  const Edit::EditService* edit = Edit::EditService::Get();
  if (edit == nullptr || !edit->getCurrentScene()) return {1, 1};
  const Edit::Scene& scene = *edit->getCurrentScene();
  return {static_cast<float>(scene.width), static_cast<float>(scene.height)};
}

void AnchorAccess::setCurrentFrame(std::int32_t frame) {
  if (Edit::EditService* edit = Edit::EditService::Get()) edit->setCurrentFrame(frame);
}

void AnchorAccess::setVisibleClippingObjectView(bool visible) {
  Edit::EditCommand::setVisibleClippingObjectView(visible);
}

const Edit::Object* AnchorAccess::getSettingObject() {
  Edit::SettingWindow* window = Edit::neighbours().setting;
  return window != nullptr ? window->getObject().get() : nullptr;
}

std::int32_t AnchorAccess::getSettingSection() {
  Edit::SettingWindow* window = Edit::neighbours().setting;
  return window != nullptr ? window->getSectionIndex() : 0;
}

void AnchorAccess::updateSettingSection(std::int32_t frame) {
  if (Edit::SettingWindow* window = Edit::neighbours().setting) window->updateSectionIndex(frame);
}

void AnchorAccess::notifySettingSection(std::int32_t index) {
  if (Edit::SettingWindow* window = Edit::neighbours().setting) window->notifySectionIndex(index);
}

}  // namespace Render
