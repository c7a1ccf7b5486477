#include "edit/object.h"

#include <algorithm>
#include <cmath>

#include "edit/scene.h"
#include "effect/effect_items.h"
#include "effect/movement.h"

namespace Edit {

std::vector<std::shared_ptr<Object>> Group::getObjectList(const std::shared_ptr<Group>& group, Scene& scene) {
  std::vector<std::shared_ptr<Object>> list;
  if (!group) return list;
  for (Object* member : group->members) {
    if (member->layer == -1) continue;
    const std::shared_ptr<Object>& found =
        scene.getLayerObjectList(member->layer).findObject(member->start, member->start);
    if (found) list.push_back(found);
  }
  return list;
}

Object::Object(std::int32_t start, std::int32_t end, std::int32_t layer) : layer(layer) {
  this->start = start;
  this->end = end;
}

Object::~Object() { resetGroup(); }

void Object::resetGroup() {
  if (!group) return;
  group->members.erase(this);
  group.reset();
}

void Object::joinGroup(const std::shared_ptr<Group>& newGroup) {
  resetGroup();
  if (!newGroup) return;
  group = newGroup;
  group->members.insert(this);
}

void Object::copyTo(Object& target) const {
  copyEffectList(target);
  target.clipping = clipping;
  target.camera = camera;
  target.selected = selected;
  target.layer = layer;
  target.start = start;
  target.end = end;
  target.boundaries = boundaries;
}

Effect::EffectItemLayerRange* Object::getLayerRange() const {
  if (effects.empty()) return nullptr;
  try {
    return effects.front()->getLayerRange();
  } catch (const std::exception&) {
    // An effect that has no layer range governs every layer below.
    return nullptr;
  }
}

// Sections.

std::int32_t Object::findSectionIndex(std::int32_t frame) const {
  const auto offset = static_cast<std::int64_t>(frame) - start;
  return static_cast<std::int32_t>(
      std::upper_bound(boundaries.begin(), boundaries.end(), offset,
                       [](std::int64_t value, std::int32_t boundary) { return value < boundary; }) -
      boundaries.begin());
}

std::int32_t Object::getPointFrame(std::int32_t point) const {
  const auto n = static_cast<std::int32_t>(boundaries.size());
  if (point <= 0) return start;
  if (point > n) return end;
  return start + boundaries[point - 1];
}

std::int32_t Object::getSectionLength(std::int32_t section) const {
  return getPointFrame(section + 1) - getPointFrame(section);
}

std::int32_t Object::findDivisibleSection(std::int32_t frame) const {
  const auto n = static_cast<std::int32_t>(boundaries.size());
  for (std::int32_t i = findSectionIndex(frame); i <= n; ++i) {
    if (getSectionLength(i) > 1) return i;
  }
  return -1;
}

bool Object::canAddSection(std::int32_t frame) const { return findDivisibleSection(frame) >= 0; }

bool Object::canCreateSectionAt(std::int32_t frame) const {
  const std::int32_t i = findSectionIndex(frame);
  const std::int64_t inside = static_cast<std::int64_t>(frame) - getPointFrame(i);
  return inside > 0 && inside < getSectionLength(i);
}

void Object::insertSection(std::int32_t frame, const SectionValueMap* map) {
  const std::int32_t i = findDivisibleSection(frame);
  if (i < 0) return;
  const std::int32_t first = getPointFrame(i);
  const std::int32_t length = getSectionLength(i);
  const std::int32_t at = std::clamp(frame, first + 1, first + length - 1);
  boundaries.insert(boundaries.begin() + i, at - start);
  forEachNumberItem([&](Effect::EffectItemNumber& item) { item.insertPoint(i, map); });
}

void Object::deleteSection(std::int32_t boundary) {
  const auto n = static_cast<std::int32_t>(boundaries.size());
  if (boundary <= 0 || boundary >= n + 1) return;
  boundaries.erase(boundaries.begin() + (boundary - 1));
  forEachNumberItem([&](Effect::EffectItemNumber& item) {
    if (!item.isPerPoint() || (item.flags & Effect::EffectItemNumber::kTwoPoint) != 0) return;
    item.values.erase(item.values.begin() + item.clampValueIndex(boundary));
  });
}

// Values.

SectionValueMap Object::getSectionValueMap(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Object>& object,
                                           std::int32_t frame, bool interpolate) {
  Render::RenderObject context;
  context.scene = scene;
  context.layer = object->layer;
  context.frame = frame;
  context.framePosition = frame;
  context.object = object;
  Render::SectionTime::set(context.section, *object, frame, frame);

  SectionValueMap map;
  object->forEachNumberItem([&](Effect::EffectItemNumber& item) {
    const Effect::MovementBase* movement = item.movement;
    if (movement == nullptr || !movement->timeControl) {
      map[&item] = {item.getValueAtFrame(context, frame), -1};
      return;
    }
    if (interpolate) {
      const std::int32_t h = item.clampValueIndex(context.section.index);
      const std::int32_t h1 = item.clampValueIndex(h + 1);
      const double v0 = item.getPointValue(h);
      const double v1 = item.getPointValue(h1);
      map[&item] = {v0 + context.section.offset / context.section.length * (v1 - v0), -1};
      return;
    }
    Render::SectionTime position;
    if ((item.flags & Effect::EffectItemNumber::kTwoPoint) != 0) {
      Render::SectionTime::setWhole(position, *object, frame);
    } else {
      position = context.section;
    }
    map[&item] = {movement->getValue(item, position, context), movement->getSectionIndex(item, position)};
  });
  return map;
}

SectionValueMap Object::getPointValueMap(const Object& object, std::int32_t point, const Object* other) {
  const auto n = static_cast<std::int32_t>(object.boundaries.size());
  SectionValueMap map;
  for (std::size_t e = 0; e < object.effects.size(); ++e) {
    const auto& items = object.effects[e]->items;
    const std::vector<Effect::EffectItem*>* counterparts =
        other == nullptr ? nullptr : (e < other->effects.size() ? &other->effects[e]->items : nullptr);
    // Items without a counterpart shift the rest of this effect's items
    // back onto the counterpart they missed.
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto* item = dynamic_cast<Effect::EffectItemNumber*>(items[i]);
      if (item == nullptr) continue;
      const Effect::EffectItemNumber* key = item;
      if (other != nullptr) {
        const std::size_t at = i - skipped;
        key = counterparts != nullptr && at < counterparts->size()
                  ? dynamic_cast<const Effect::EffectItemNumber*>((*counterparts)[at])
                  : nullptr;
        if (key == nullptr) {
          ++skipped;
          continue;
        }
      }
      const auto count = static_cast<std::int32_t>(item->values.size());
      std::int32_t index = 0;
      if (count >= 2 && point > 0) {
        if (point >= n + 1) {
          index = count - 1;
        } else if (count == n + 2) {
          index = point;
        }
      }
      map[key] = {item->getPointValue(index), -1};
    }
  }
  return map;
}

// Split and join.

bool Object::splitObject(std::int32_t frame, const std::shared_ptr<Object>& left, const std::shared_ptr<Object>& right,
                         const std::shared_ptr<Scene>& scene) const {
  if (!(start < frame && frame <= end)) return false;
  copyTo(*left);
  copyTo(*right);
  const SectionValueMap mapLeft = getSectionValueMap(scene, left, frame - 1, true);
  const SectionValueMap mapRight = getSectionValueMap(scene, right, frame, true);
  const auto n = static_cast<std::int32_t>(boundaries.size());
  left->forEachNumberItem([&](Effect::EffectItemNumber& item) { item.setPointValue(n + 1, &mapLeft); });
  right->forEachNumberItem([&](Effect::EffectItemNumber& item) { item.setPointValue(0, &mapRight); });
  for (std::int32_t k = n; k >= 1; --k) {
    const std::int32_t at = start + boundaries[k - 1];
    if (at >= frame - 1) left->deleteSection(k);
    if (at <= frame) right->deleteSection(k);
  }
  left->end = frame - 1;
  right->start = frame;
  for (std::int32_t& offset : right->boundaries) offset -= frame - start;
  return true;
}

bool Object::joinObject(Object& earlier) const {
  if (earlier.layer != layer || static_cast<std::int64_t>(earlier.end) + 1 != start) return false;
  const auto n = static_cast<std::int32_t>(boundaries.size());
  const SectionValueMap mapB = getPointValueMap(*this, n + 1, &earlier);
  const SectionValueMap mapA =
      getPointValueMap(earlier, static_cast<std::int32_t>(earlier.boundaries.size()) + 1, nullptr);
  earlier.end = end;
  earlier.insertSection(start, &mapA);
  const auto last = static_cast<std::int32_t>(earlier.boundaries.size()) + 1;
  earlier.forEachNumberItem([&](Effect::EffectItemNumber& item) { item.setPointValue(last, &mapB); });
  return true;
}

}  // namespace Edit
