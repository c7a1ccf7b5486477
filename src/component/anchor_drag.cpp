#include "component/anchor_drag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "edit/edit_service.h"
#include "edit/object.h"
#include "effect/effect_base.h"

namespace Anchor {

namespace {

bool isDraggedItem(const AnchorItem& item, const AnchorEvent& event) {
  return item.object == event.object && item.effect == event.effect && item.id == event.id &&
         item.flags == event.flags;
}

// Normalised frame coordinates of a point; none at or behind the viewer.
std::optional<Point2> project(const Vector4& point, const Effect::Matrix4& matrix) {
  const Vector4 q = transform(point, matrix);
  if (!(q[3] > 0)) return std::nullopt;
  return Point2{q[0] / q[3], q[1] / q[3]};
}

}  // namespace

void AnchorDrag::advance(AnchorEvent& event) const {
  std::int32_t lockedX = x, lockedY = y;
  if ((keys & kShiftKey) != 0) {
    if (std::abs(x) < std::abs(y)) {
      lockedX = 0;
    } else {
      lockedY = 0;
    }
  }
  const bool free = (event.flags & Flag::kFreeDrag) != 0;
  const std::int32_t nx = free ? x : lockedX, ny = free ? y : lockedY;
  event.dx = nx - event.x;
  event.dy = ny - event.y;
  event.x = nx;
  event.y = ny;
}

void AnchorDrag::write(Edit::UpdateSection& section) {
  for (AnchorEvent& event : events) {
    advance(event);
    if (event.effect) event.effect->anchorEvent(event, keys);
  }
  ahead_ = events;
  section.rowsRefresh = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.objectListeners = true;
}

std::vector<std::shared_ptr<Effect::EffectBase>> AnchorDrag::tryAhead(const AnchorCanvas& canvas) {
  std::vector<std::shared_ptr<Effect::EffectBase>> copies(events.size());
  // One copy of each dragged object, however many of its anchors move.
  std::vector<std::pair<const Edit::Object*, std::shared_ptr<Edit::Object>>> objects;
  const auto copyOf = [&objects](const Edit::Object* object) -> std::shared_ptr<Edit::Object> {
    for (const auto& [source, copy] : objects)
      if (source == object) return copy;
    return nullptr;
  };
  try {
    for (std::size_t i = 0; i < events.size(); ++i) {
      const AnchorEvent& event = events[i];
      if (!event.object || !event.effect) continue;
      std::shared_ptr<Edit::Object> copy = copyOf(event.object.get());
      if (!copy) {
        const Edit::Object& source = *event.object;
        copy = std::make_shared<Edit::Object>(source.start, source.end, source.layer);
        source.copyTo(*copy);
        objects.emplace_back(&source, copy);
      }
      const Effect::EffectBase* own = event.effect.get();
      const std::int32_t index = Edit::EffectManager::findEffectIndex(
          event.object->effects, [own](const std::shared_ptr<Effect::EffectBase>& e) { return e.get() == own; });
      if (index >= 0) copies[i] = copy->effects[static_cast<std::size_t>(index)];
    }
    // The canvas the effects see: the frame, its snap points and the
    // dragged items, with the copies in place of the dragged objects, so
    // that a snap finds what it finds in the step itself.
    AnchorCanvas tried;
    tried.frame = canvas.frame;
    for (SnapPoint point : canvas.snapPoints) {
      if (std::shared_ptr<Edit::Object> copy = copyOf(point.object)) point.object = copy.get();
      tried.snapPoints.push_back(point);
    }
    for (const auto& item : canvas.anchors.items) {
      for (std::size_t i = 0; i < events.size(); ++i) {
        if (!copies[i] || !isDraggedItem(*item, events[i])) continue;
        auto moved = std::make_unique<AnchorItem>(*item);
        moved->object = copyOf(item->object.get());
        moved->effect = copies[i];
        moved->effectKey = copies[i].get();
        tried.anchors.items.push_back(std::move(moved));
        break;
      }
    }
    std::vector<AnchorEvent> ahead = events;
    for (std::size_t i = 0; i < ahead.size(); ++i) {
      if (!copies[i]) continue;
      AnchorEvent& event = ahead[i];
      event.object = copyOf(event.object.get());
      event.effect = copies[i];
      event.control = &tried;
      advance(event);
      copies[i]->anchorEvent(event, keys);
      event.object = events[i].object;
      event.effect = events[i].effect;
      event.control = events[i].control;
    }
    ahead_ = std::move(ahead);
  } catch (const std::exception&) {
    // What the step itself meets is told when it runs; until then the
    // canvas shows the frame as it is.
    ahead_.clear();
    return {};
  }
  return copies;
}

bool AnchorDrag::isAhead(const AnchorList& shown) const {
  return !ahead_.empty() && (waiting || shown.revision <= written);
}

std::vector<AnchorDrag::Shift> AnchorDrag::shifts(const AnchorList& shown, const FrameMapping& mapping) const {
  std::vector<Shift> found;
  if (!isAhead(shown)) return found;
  for (const AnchorEvent& event : ahead_) {
    const auto dragged = std::find_if(shown.items.begin(), shown.items.end(),
                                      [&event](const auto& item) { return isDraggedItem(*item, event); });
    if (dragged == shown.items.end()) continue;
    const std::optional<Point2> to = project(event.position, event.matrix);
    const std::optional<Point2> from = project((*dragged)->position, (*dragged)->matrix);
    if (!to || !from) continue;
    found.push_back(
        {dragged->get(), {((*to)[0] - (*from)[0]) * mapping.halfWidth, ((*to)[1] - (*from)[1]) * mapping.halfHeight}});
  }
  return found;
}

Point2 AnchorDrag::shiftOf(const std::vector<Shift>& shifts, const AnchorItem& item) {
  for (const Shift& shift : shifts) {
    const AnchorItem& dragged = *shift.dragged;
    if (&item == &dragged) return shift.pixels;
    // A handle changes its object's size or moves it along an axis: the
    // rest waits for the frame.
    if ((dragged.flags & (Flag::kSizeHandle | Flag::kAxisHandle)) != 0 || item.effectKey != dragged.effectKey)
      continue;
    // The whole object takes every value with it; a point its own items.
    const bool whole = dragged.id == kWholeObjectId;
    if (item.object ? item.object == dragged.object && (whole || item.id == dragged.id) : whole) return shift.pixels;
  }
  return {0, 0};
}

}  // namespace Anchor
