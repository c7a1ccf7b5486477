// The anchors of outputs and of the group and camera controls: the object's
// outline or centre, its section points, axis and size handles, and drags
// that move or resize the object, snapping to other objects.
#include <algorithm>
#include <cmath>

#include "effect/anchor_effect.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effect/system_access.h"

namespace Effect {

using Anchor::difference;
using Anchor::Vector4;
namespace Flag = Anchor::Flag;

namespace {

constexpr float kHandleLength = 40;
// A size handle never measures less than this from its reference point.
constexpr float kMinimumSizeDistance = 16;
constexpr float kSnapPixels = 8;

float length3(const Vector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float dot3(const Vector4& a, const Vector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Anchor::Point2 project(const Vector4& point, const Matrix4& matrix) {
  const Vector4 q = Anchor::transform(point, matrix);
  return {q[0] / q[3], q[1] / q[3]};
}

void clearCenter(OutputView& view) { view.centerX = view.centerY = view.centerZ = 0; }

}  // namespace

OutputView MoveEffect::getControlOutputView(const Render::RenderObject& context) const {
  OutputView view = context.getPlacementView();
  float* position[3] = {&view.x, &view.y, &view.z};
  const auto& members = getMembers();
  for (std::size_t k = 0; k < members.size() && k < 3; ++k)
    *position[k] += static_cast<float>(members[k]->getValue(context));
  return view;
}

MoveEffect::SizeItem MoveEffect::findSizeItem(const Edit::Object& object) const {
  if (kind == kOutput) {
    const auto& effects = services()->getEffects(object);
    if (!effects.empty() && effects.front()->kind == kInput) {
      for (EffectItem* item : effects.front()->items) {
        auto* number = dynamic_cast<EffectItemNumber*>(item);
        if (number != nullptr && number->name == L"サイズ" && number->movement == defaultNoMove) return {number, true};
      }
    }
  }
  return {sizeItem, false};
}

void MoveEffect::drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                             std::int32_t height) {
  AnchorServices* port = services();
  const AnchorServices::Settings settings = port->getSettings();
  centerAnchor = context.fixedSize || settings.centerAnchor;
  const AnchorServices::Scope scope = port->getScope(context);
  std::uint32_t sectionFlags = Flag::kSectionPoint;
  std::uint32_t wholeFlags = Flag::kObject;
  if (!scope.camera && (!scope.group || scope.groupSnapping)) {
    sectionFlags |= Flag::kSnap;
    wholeFlags |= Flag::kSnap | Flag::kSnapTarget;
  }
  const auto& object = context.currentObject;
  // One icon per frame: the first clipping object of the walk carries it.
  if (port->isClippingObject(*object) && context.firstClippingObject)
    context.anchors->addAreaAnchor(object, entry, Anchor::kClippingObjectId,
                                   port->getClippingIcon(settings.visibleClipping));

  const bool focus = port->isFocusObject(context);
  drawWholeObjectAnchor(context, entry, width, height, wholeFlags, focus, scope);
  if (!focus || port->getSettingObject() != object.get()) return;
  drawPointHandles(context, entry, port->getSettingSection(), width, height, scope.camera);
  if (!isMoving()) return;
  const std::int32_t count = context.section.count;
  for (std::int32_t i = 0; i <= count; ++i) drawSectionPoint(context, entry, i, width, height, sectionFlags);
  drawMovementTrack(context, entry);
}

void MoveEffect::drawWholeObjectAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t width,
                                       std::int32_t height, std::uint32_t flags, bool focus,
                                       const AnchorServices::Scope& scope) {
  OutputView view = getOutputView(context);
  if (context.fixedSize) clearCenter(view);
  const AnchorServices::Matrices matrices = services()->getMatrices(context, view);
  const Matrix4 m = matrices.world * matrices.view;
  if (!focus || isMoving()) flags |= Flag::kHoverOnly;
  Anchor::AnchorList& list = *context.anchors;
  Anchor::AnchorItem& item =
      context.fixedSize
          ? list.addCircleAnchorLarge(context.currentObject, entry, Anchor::kWholeObjectId, {0, 0, 0, 1}, m, flags)
          : list.addRectangleAnchor(context.currentObject, entry, Anchor::kWholeObjectId, static_cast<float>(width),
                                    static_cast<float>(height), m, flags);
  item.matrix = matrices.transform;
  item.position = item.startPosition = {view.x, view.y, view.z, 1};
  if (!focus) return;
  // The rotation centre lands on the object's position.
  if (!context.cameraPlaced) drawAnchorShape(list, entry, {view.centerX, view.centerY, view.centerZ, 1}, m);
  if (scope.group) list.addPointAnchor(entry, scope.groupPosition, Access::styleColor("CenterGroup"));
  if (scope.camera) services()->setCameraTarget(context, {view.x, view.y, view.z});
}

void MoveEffect::drawPointHandles(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                                  std::int32_t width, std::int32_t height, bool camera) {
  const ObjectTiming object = *context.object;
  if (!getPointIndices(object, point)) return;
  if (isMoving()) moveContext(context, getPointFrame(object, point));
  std::int32_t id = Anchor::kWholeObjectId;
  if (context.frame == object.end) {
    id = static_cast<std::int32_t>(object.boundaries.size()) + 1;
  } else if (context.section.offset == 0) {
    id = context.section.index;
  }
  const OutputView view = getOutputView(context);
  const AnchorServices::Matrices matrices = services()->getMatrices(context, view);
  Anchor::AnchorList& list = *context.anchors;
  const Vector4 position{view.x, view.y, view.z, 1};
  if (camera) {
    const Vector4 start = Anchor::transform(position, matrices.transform);
    const std::uint32_t axes[3] = {Flag::kAxisX, Flag::kAxisY, Flag::kAxisZ};
    for (int k = 0; k < 3; ++k) {
      Vector4 end = position;
      end[k] -= kHandleLength;
      list.addLineAnchor(start, Anchor::transform(end, matrices.transform), context.currentObject, entry, id,
                         position, matrices.transform, Flag::kAxisHandle | axes[k]);
    }
  }
  const SizeItem size = findSizeItem(*context.currentObject);
  if (centerAnchor || size.item == nullptr || !size.item->isEditableAtFrame(context)) return;
  if (!allowsFreeAnchor(size.item) && context.frame != object.start && context.frame != object.end) return;
  // What the size drag needs back: the centre offset as the rotation and
  // scale turn it, and the part of the position the X, Y and Z values do
  // not hold, with the starting size.
  const Vector4 center =
      Anchor::transform({view.centerX, view.centerY, view.centerZ, 0}, view.getRotationMatrix());
  Vector4 base{view.x, view.y, view.z, static_cast<float>(size.item->getValue(context) / 100)};
  const auto& members = getMembers();
  for (std::size_t k = 0; k < members.size() && k < 3; ++k)
    base[k] -= static_cast<float>(members[k]->getValue(context));
  list.addEdgeAnchors(context.currentObject, entry, id, static_cast<float>(width), static_cast<float>(height), center,
                      base, view.getLocalMatrix(), matrices.world * matrices.view, matrices.transform,
                      size.input ? Flag::kInputSize : 0);
}

void MoveEffect::drawSectionPoint(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                                  std::int32_t width, std::int32_t height, std::uint32_t flags) {
  const ObjectTiming object = *context.object;
  const auto indices = getPointIndices(object, point);
  if (!indices) return;
  const auto& members = getMembers();
  // The point's own values; a time-controlled movement need not pass
  // through them at the point's frame.
  const float inherited[3] = {context.ox, context.oy, context.oz};
  moveContext(context, getPointFrame(object, point));
  OutputView view = getOutputView(context);
  float* position[3] = {&view.x, &view.y, &view.z};
  for (std::size_t k = 0; k < members.size() && k < 3; ++k)
    *position[k] = static_cast<float>(members[k]->getPointValue((*indices)[k])) + inherited[k];
  if (centerAnchor) clearCenter(view);
  const AnchorServices::Matrices matrices = services()->getMatrices(context, view);
  const Matrix4 m = matrices.world * matrices.view;
  const bool endPoint = point == 0 || point > static_cast<std::int32_t>(object.boundaries.size());
  const bool outline =
      !centerAnchor && (endPoint || allowsFreeAnchor(findSizeItem(*context.currentObject).item));
  Anchor::AnchorList& list = *context.anchors;
  Anchor::AnchorItem& item =
      outline ? list.addRectangleAnchor(context.currentObject, entry, point, static_cast<float>(width),
                                        static_cast<float>(height), m, flags)
              : list.addCircleAnchorLarge(context.currentObject, entry, point, {0, 0, 0, 1}, m, flags);
  item.matrix = matrices.transform;
  item.position = item.startPosition = {view.x, view.y, view.z, 1};
}

Vector4 MoveEffect::getAnchorPosition(Render::RenderObject& context, double position) {
  moveContext(context, position);
  OutputView view = getOutputView(context);
  if (centerAnchor) clearCenter(view);
  return Anchor::transform({0, 0, 0, 1}, getAnchorTransform(context, view));
}

void MoveEffect::applyAnchorDrag(Anchor::AnchorEvent& event) {
  AnchorServices* port = services();
  const auto& members = getMembers();
  if (port == nullptr || !event.object || members.empty()) return;
  Vector4 p = event.getDraggedPoint(event.startPosition, event.matrix, event.x, event.y);
  const ObjectTiming& object = port->getTiming(*event.object);
  if ((event.flags & Flag::kSizeHandle) != 0) {
    event.position = p;
    applySizeDrag(event, p);
    return;
  }
  Vector4 d = difference(p, event.position);
  if ((event.flags & Flag::kAxisHandle) != 0) {
    event.position = p;
    const float factor = event.param0[0];
    const std::uint32_t axes[3] = {Flag::kAxisX, Flag::kAxisY, Flag::kAxisZ};
    for (std::size_t k = 0; k < members.size() && k < 3; ++k)
      if ((event.flags & axes[k]) != 0) members[k]->addValueAtAnchor(object, event.id, factor * d[k]);
    return;
  }
  if (port->getSettings().moveSnap && (event.flags & Flag::kSnap) != 0) {
    snapDraggedPoint(event, p);
    d = difference(p, event.position);
  }
  // The snapped point, so that the values keep following the pointer.
  event.position = p;
  for (std::size_t k = 0; k < members.size() && k < 3; ++k) members[k]->addValueAtAnchor(object, event.id, d[k]);
}

void MoveEffect::applySizeDrag(const Anchor::AnchorEvent& event, const Vector4& dragged) {
  const Vector4& start = event.startPosition;
  const Vector4& reference = event.param0;
  const Vector4& center = event.param2;
  const Vector4& base = event.param1;  // w: the starting size
  const Vector4 fromReference = difference(start, reference);
  const Vector4 toDragged = difference(dragged, reference);
  // A handle dragged past the reference point counts as the smallest size.
  const float reach = dot3(toDragged, fromReference) <= 0 ? kMinimumSizeDistance : length3(toDragged);
  const float ratio =
      std::max(kMinimumSizeDistance, reach) / std::max(kMinimumSizeDistance, length3(fromReference));
  const ObjectTiming& object = services()->getTiming(*event.object);
  if (EffectItemNumber* size = findSizeItem(*event.object).item)
    size->setValueAtAnchor(object, event.id, static_cast<double>(ratio) * base[3] * 100);
  const auto& members = getMembers();
  for (std::size_t k = 0; k < members.size() && k < 3; ++k) {
    const float value = reference[k] + ratio / 2 * fromReference[k] + ratio * center[k] - base[k];
    members[k]->setValueAtAnchor(object, event.id, value);
  }
}

void MoveEffect::snapDraggedPoint(const Anchor::AnchorEvent& event, Vector4& dragged) const {
  const Anchor::AnchorCanvas* canvas = event.control;
  if (canvas == nullptr) return;
  const Anchor::AnchorItem* item = nullptr;
  for (const auto& candidate : canvas->anchors.items) {
    if (candidate->object == event.object && candidate->effect == event.effect && candidate->id == event.id &&
        candidate->flags == event.flags) {
      item = candidate.get();
      break;
    }
  }
  if (item == nullptr) return;
  AnchorServices* port = services();
  const auto selected = [&](const Edit::Object* object) { return object != nullptr && port->isSelected(*object); };
  std::vector<Anchor::Point2> candidates;
  if ((item->flags & Flag::kSnapTarget) != 0) {
    for (const Anchor::SnapPoint& s : canvas->snapPoints)
      if (selected(s.object)) candidates.push_back({s.x, s.y});
  } else {
    candidates = item->snapPoints;
  }
  const Anchor::Point2 from = project(event.startPosition, event.matrix);
  const Anchor::Point2 to = project(dragged, event.matrix);
  const float limitX = kSnapPixels / (std::max(1.0f, canvas->frame.right - canvas->frame.left) / 2);
  const float limitY = kSnapPixels / (std::max(1.0f, canvas->frame.bottom - canvas->frame.top) / 2);
  float offsetX = 0, offsetY = 0;
  for (const Anchor::Point2& c : candidates) {
    const float x = c[0] + to[0] - from[0];
    const float y = c[1] + to[1] - from[1];
    for (const Anchor::SnapPoint& target : canvas->snapPoints) {
      if (selected(target.object) || (target.object != nullptr && target.object == event.object.get())) continue;
      if (std::fabs(target.x - x) < limitX) offsetX = target.x - x;
      if (std::fabs(target.y - y) < limitY) offsetY = target.y - y;
    }
  }
  const std::array<float, 2> frame = port->getFrameSize();
  dragged[0] += offsetX * frame[0] / 2;
  dragged[1] -= offsetY * frame[1] / 2;
}

}  // namespace Effect
