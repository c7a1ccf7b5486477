#include "effect/anchor_effect.h"

#include <algorithm>
#include <cmath>

#include "effect/movement.h"
#include "effect/neighbours.h"
#include "effect/system_access.h"
#include "system/exception.h"

namespace Effect {

using Anchor::Vector4;
namespace Flag = Anchor::Flag;

namespace {

Vector4 toPoint(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1};
}

// Anchors move the context to other frames; what the render goes on with
// comes back when the anchors are done, also when one throws.
class ContextRestore {
 public:
  explicit ContextRestore(Render::RenderObject& context)
      : context_(context),
        position_(context.framePosition),
        x_(context.ox),
        y_(context.oy),
        z_(context.oz),
        section_(context.section) {}
  ~ContextRestore() {
    context_.framePosition = position_;
    context_.ox = x_, context_.oy = y_, context_.oz = z_;
    context_.frame = static_cast<std::int32_t>(position_);
    context_.frameOffset = 0;
    // The next effect's anchors read the section of this frame.
    context_.section = section_;
  }
  ContextRestore(const ContextRestore&) = delete;
  ContextRestore& operator=(const ContextRestore&) = delete;

 private:
  Render::RenderObject& context_;
  double position_;
  float x_, y_, z_;
  Render::SectionTime section_;
};

}  // namespace

Matrix4 getAnchorTransform(const Render::RenderObject& context, const OutputView& view) {
  const AnchorServices::Matrices m = neighbours().anchors->getMatrices(context, view);
  return m.world * m.view;
}

// The base.

AnchorServices* AnchorEffectBase::services() { return neighbours().anchors; }

const std::vector<EffectItemNumber*>& AnchorEffectBase::getMembers() const {
  static const std::vector<EffectItemNumber*> none;
  return anchorGroup != nullptr ? anchorGroup->members : none;
}

bool AnchorEffectBase::isMoving() const {
  const auto& members = getMembers();
  return std::any_of(members.begin(), members.end(), [](const EffectItemNumber* m) { return m->values.size() >= 2; });
}

std::optional<AnchorEffectBase::PointIndices> AnchorEffectBase::getPointIndices(const ObjectTiming& object,
                                                                                 std::int32_t point) const {
  const auto& members = getMembers();
  if (members.empty() || members.size() > 3) return std::nullopt;
  const auto boundaries = static_cast<std::int32_t>(object.boundaries.size());
  const bool inner = point >= 1 && point <= boundaries;
  PointIndices indices{0, 0, 0};
  bool used = false;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const EffectItemNumber& m = *members[k];
    const auto count = static_cast<std::int32_t>(m.values.size());
    if (inner && count >= 2 && count != boundaries + 2) return std::nullopt;
    if (count >= 2 && point > 0) indices[k] = point > boundaries ? count - 1 : point;
    used = used || m.movement == nullptr || m.movement->isPointValueUsed(m, point);
  }
  if (!used) return std::nullopt;
  return indices;
}

bool AnchorEffectBase::allowsFreeAnchor(const EffectItemNumber* extra) const {
  const auto free = [](const EffectItemNumber* m) { return m->movement == nullptr || m->movement->freeAnchor != 0; };
  const auto& members = getMembers();
  return std::all_of(members.begin(), members.end(), free) && (extra == nullptr || free(extra));
}

std::int32_t AnchorEffectBase::getPointFrame(const ObjectTiming& object, std::int32_t point) {
  if (point <= 0) return object.start;
  if (point <= static_cast<std::int32_t>(object.boundaries.size())) return object.start + object.boundaries[point - 1];
  return object.end;
}

void AnchorEffectBase::moveContext(Render::RenderObject& context, double position) {
  context.frame = static_cast<std::int32_t>(std::floor(position));
  context.framePosition = position;
  context.frameOffset = 0;
  Render::SectionTime::set(context.section, *context.object, context.frame, position);
}

void AnchorEffectBase::drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height) {
  AnchorServices* port = services();
  if (port == nullptr || context.anchors == nullptr || !context.currentObject || !context.object) return;
  if (lock != 0 || port->isLayerLocked(context)) return;
  EffectPtr entry;
  for (const auto& effect : port->getEffects(*context.currentObject)) {
    if (effect.get() == this) entry = effect;
  }
  if (!entry) return;
  if (kind == kFilter && !port->isFocusObject(context)) return;
  ContextRestore restore(context);
  drawAnchors(context, entry, width, height);
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorEvent& event, std::uint32_t) {
  AnchorServices* port = services();
  if (port == nullptr) return false;
  switch (event.kind) {
    case Anchor::AnchorEventKind::Drag:
      applyAnchorDrag(event);
      return true;
    case Anchor::AnchorEventKind::Click:
      selectAnchorPoint(event);
      return true;
    case Anchor::AnchorEventKind::DoubleClick:
      if (event.object && event.id >= 0 && event.id < Anchor::kWholeObjectId &&
          (event.flags & Flag::kSectionPoint) != 0)
        port->setCurrentFrame(getPointFrame(port->getTiming(*event.object), event.id));
      return true;
    default:
      return false;
  }
}

Anchor::AnchorItem& AnchorEffectBase::addAnchorPoint(Anchor::AnchorList& list,
                                                     const std::shared_ptr<Edit::Object>& object,
                                                     const EffectPtr& entry, std::int32_t id, const Vector4& point,
                                                     const Matrix4& transform, std::uint32_t flags) {
  if (kind == kFilter) return list.addCircleAnchorMedium(object, entry, id, point, transform, flags);
  return list.addCircleAnchorLarge(object, entry, id, point, transform, flags);
}

void AnchorEffectBase::setCurrentAnchor(Render::RenderObject&, const EffectPtr&, std::int32_t, std::uint32_t) {
  throw System::makeException("Effect::AnchorEffectBase::setCurrentAnchor", "not implement.");
}

void AnchorEffectBase::setSectionAnchor(Render::RenderObject&, const EffectPtr&, std::int32_t, std::uint32_t) {
  throw System::makeException("Effect::AnchorEffectBase::setSectionAnchor", "not implement.");
}

void AnchorEffectBase::drawAnchorShape(Anchor::AnchorList& list, const EffectPtr& entry, const Vector4& point,
                                       const Matrix4& transform) {
  const Vector4 p = Anchor::transform({point[0], point[1], point[2], 1}, transform);
  if (kind == kFilter) {
    list.addPointAnchor(entry, p, Access::styleColor("Anchor"));
  } else {
    list.addPointAnchor(entry, p, std::nullopt);
  }
}

void AnchorEffectBase::selectAnchorPoint(Anchor::AnchorEvent& event) {
  AnchorServices* port = services();
  if (port == nullptr) return;
  if (event.id == Anchor::kClippingObjectId) {
    port->setVisibleClippingObjectView(!port->getSettings().visibleClipping);
    return;
  }
  if (event.id < 0 || event.id >= Anchor::kWholeObjectId || !event.object) return;
  if (port->getSettingObject() == nullptr) return;
  const std::int32_t before = port->getSettingSection();
  port->updateSettingSection(getPointFrame(port->getTiming(*event.object), event.id));
  const std::int32_t after = port->getSettingSection();
  if (after != before) port->notifySettingSection(after);
}

void AnchorEffectBase::drawMovementTrack(Render::RenderObject& context, const EffectPtr& entry) {
  const auto& members = getMembers();
  if (!isMoving()) return;
  for (const EffectItemNumber* m : members) {
    if (m->movement != nullptr && !m->movement->hasTrack()) return;
  }
  const bool twoPoint = std::all_of(members.begin(), members.end(), [](const EffectItemNumber* m) {
    return (m->flags & EffectItemNumber::kTwoPoint) != 0;
  });
  const std::int32_t steps = twoPoint ? 64 : 32 * context.section.count;
  const ObjectTiming object = *context.object;
  const double step = static_cast<double>(object.end - object.start) / steps;
  AnchorServices* port = services();
  const bool dots = port != nullptr && port->getSettings().movePoint;

  std::vector<Vector4> points;
  points.reserve(static_cast<std::size_t>(steps) + 1 + object.boundaries.size());
  std::size_t next = 0;
  const auto boundaryAt = [&](std::size_t i) {
    return i < object.boundaries.size() ? object.start + object.boundaries[i] : object.end + 1;
  };
  double boundary = boundaryAt(next);
  for (std::int32_t j = 0; j <= steps; ++j) {
    const Vector4 p = getAnchorPosition(context, object.start + step * j);
    points.push_back(p);
    if (dots && j % 4 == 0) context.anchors->addDotAnchor(entry, p);
    // The last sample is the end; a boundary test past it would evaluate
    // the movement beyond the object.
    if (j == steps) break;
    if (object.start + step * (j + 1) >= boundary) {
      points.push_back(getAnchorPosition(context, boundary));
      boundary = boundaryAt(++next);
    }
  }
  context.anchors->addPolylineAnchor(entry, points.data(), points.size(), std::nullopt);
}

// The X/Y centre of filters.

Matrix4 MoveXYAnchorEffect::getObjectTransform(Render::RenderObject& context) {
  OutputView view = services()->getOutputView(context);
  view.centerX = view.centerY = view.centerZ = 0;
  return getAnchorTransform(context, view);
}

void MoveXYAnchorEffect::drawAnchors(Render::RenderObject& context, const EffectPtr& entry, std::int32_t,
                                     std::int32_t) {
  setCurrentAnchor(context, entry, Anchor::kWholeObjectId, 0);
  if (!services()->isFocusObject(context) || !isMoving()) return;
  const std::int32_t count = context.section.count;
  for (std::int32_t i = 0; i <= count; ++i) setSectionAnchor(context, entry, i, Flag::kSectionPoint);
  drawMovementTrack(context, entry);
}

void MoveXYAnchorEffect::setCurrentAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t id,
                                          std::uint32_t flags) {
  const auto& members = getMembers();
  if (members.size() < 2) return;
  const Vector4 point = toPoint(members[0]->getValue(context), members[1]->getValue(context), 0);
  const Matrix4 m = getObjectTransform(context);
  const bool focus = services()->isFocusObject(context);
  const bool moving = isMoving();
  if (!focus || moving) flags |= Flag::kHoverOnly;
  if (kind != kFilter) flags |= Flag::kObject;
  Anchor::AnchorItem& item = addAnchorPoint(*context.anchors, context.currentObject, entry, id, point, m, flags);
  item.matrix = m;
  item.position = item.startPosition = point;
  if (focus && moving) drawAnchorShape(*context.anchors, entry, point, m);
}

void MoveXYAnchorEffect::setSectionAnchor(Render::RenderObject& context, const EffectPtr& entry, std::int32_t point,
                                          std::uint32_t flags) {
  const auto& members = getMembers();
  if (members.size() < 2) return;
  const auto indices = getPointIndices(*context.object, point);
  if (!indices) return;
  const Vector4 p = toPoint(members[0]->getPointValue((*indices)[0]), members[1]->getPointValue((*indices)[1]), 0);
  moveContext(context, getPointFrame(*context.object, point));
  const Matrix4 m = getObjectTransform(context);
  Anchor::AnchorItem& item = addAnchorPoint(*context.anchors, context.currentObject, entry, point, p, m, flags);
  item.matrix = m;
  item.position = item.startPosition = p;
}

Vector4 MoveXYAnchorEffect::getAnchorPosition(Render::RenderObject& context, double position) {
  const auto& members = getMembers();
  moveContext(context, position);
  const Matrix4 m = getObjectTransform(context);
  if (members.size() < 2) return Anchor::transform({0, 0, 0, 1}, m);
  return Anchor::transform(
      toPoint(members[0]->getValueAtTime(context, position), members[1]->getValueAtTime(context, position), 0), m);
}

void MoveXYAnchorEffect::applyAnchorDrag(Anchor::AnchorEvent& event) {
  const auto& members = getMembers();
  AnchorServices* port = services();
  if (port == nullptr || members.size() < 2 || !event.object) return;
  const Vector4 p = event.getDraggedPoint(event.startPosition, event.matrix, event.x, event.y);
  const Vector4 d = Anchor::difference(p, event.position);
  event.position = {p[0], p[1], event.position[2], p[3]};
  const ObjectTiming& object = port->getTiming(*event.object);
  members[0]->addValueAtAnchor(object, event.id, d[0]);
  members[1]->addValueAtAnchor(object, event.id, d[1]);
}

}  // namespace Effect
