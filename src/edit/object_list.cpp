#include "edit/object_list.h"

#include <algorithm>
#include <limits>

#include "edit/edit_service.h"
#include "system/exception.h"
#include "undo/undo_service.h"

namespace Edit {

namespace {

constexpr std::int64_t kMinFrame = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxFrame = std::numeric_limits<std::int32_t>::max();

bool isFrame(std::int64_t frame) { return frame >= kMinFrame && frame <= kMaxFrame; }

}  // namespace

const std::shared_ptr<Group>& regroup(GroupNumberMap& groups, const std::shared_ptr<Group>& group) {
  return groups.getGroup(groups.getNumber(group));
}

std::shared_ptr<Object> createFilledObject(Scene& scene, std::int32_t layer, std::int32_t start, std::int32_t end,
                                           const std::function<void(Object&)>& fill) {
  std::shared_ptr<Object> object = scene.createEmptyObject(layer, start, end);
  try {
    fill(*object);
  } catch (...) {
    scene.unplaceObject(*object);
    throw;
  }
  return object;
}

// Range.

void ObjectListRange::calcRange(ObjectListRange& range, const ObjectList& list) {
  if (list.objects.empty()) {
    range.minLayer = range.maxLayer = range.startFrame = range.endFrame = 0;
    return;
  }
  const Object& first = *list.objects.front();
  range.minLayer = range.maxLayer = first.layer;
  range.startFrame = first.start;
  range.endFrame = first.end;
  for (const auto& object : list.objects) {
    const auto [entry, added] = range.layers.try_emplace(object->layer, Frames{object->start, object->end});
    if (!added) {
      entry->second.start = std::min(entry->second.start, object->start);
      entry->second.end = std::max(entry->second.end, object->end);
    }
    range.minLayer = std::min(range.minLayer, object->layer);
    range.maxLayer = std::max(range.maxLayer, object->layer);
    range.startFrame = std::min(range.startFrame, object->start);
    range.endFrame = std::max(range.endFrame, object->end);
  }
}

// The list.

void ObjectList::pushCopy(const std::shared_ptr<Object>& object) {
  auto copy = std::make_shared<Object>(object->start, object->end, object->layer);
  object->copyTo(*copy);
  // The pointer only tells which copies belong together.
  copy->group = object->group;
  objects.push_back(std::move(copy));
}

void ObjectList::clear() {
  objects.clear();
  range = {};
}

ObjectList::Blocking ObjectList::findBlocking(const Scene& scene, std::int64_t frameOffset,
                                              std::int32_t layerOffset) const {
  for (const auto& [layer, frames] : range.layers) {
    const std::int64_t first = frames.start + frameOffset;
    const std::int64_t last = frames.end + frameOffset;
    if (first > kMaxFrame || last < kMinFrame) continue;
    const LayerObjectList& record = scene.getLayerObjectList(static_cast<std::int32_t>(layer + layerOffset));
    // Objects on a layer never overlap, so the last one starting at or
    // before the entry's end is the only one that can reach into it.
    auto it = record.upperBoundByStart(static_cast<std::int32_t>(std::min(last, kMaxFrame)));
    if (it == record.objects.begin()) continue;
    const Object& candidate = **std::prev(it);
    if (candidate.end >= first) return {&candidate, frames.start};
  }
  return {nullptr, 0};
}

bool ObjectList::fitsAt(const Scene& scene, std::int32_t frameOffset, std::int32_t& layerOffset) const {
  if (findBlocking(scene, frameOffset, layerOffset).object == nullptr) return true;
  ++layerOffset;
  return false;
}

std::vector<std::shared_ptr<Object>> ObjectList::placeAtFreeFrame(ObjectList& list, std::int32_t layer,
                                                                   std::int32_t frame, bool focusFirst) {
  ObjectListRange::calcRange(list.range, list);
  const std::int32_t layerOffset = layer - list.range.minLayer;
  std::int64_t frameOffset = static_cast<std::int64_t>(frame) - list.range.startFrame;
  const Scene& scene = *EditService::Get()->getCurrentScene();
  for (;;) {
    const Blocking blocking = list.findBlocking(scene, frameOffset, layerOffset);
    if (blocking.object == nullptr) break;
    frameOffset = static_cast<std::int64_t>(blocking.object->end) - blocking.entryStart + 1;
    if (!isFrame(frameOffset)) break;
  }
  if (!isFrame(frameOffset)) throw System::makeException("Edit::ObjectList::placeAtFreeFrame", "out of range.");
  return placeCopies(list, layerOffset, static_cast<std::int32_t>(frameOffset), focusFirst);
}

std::vector<std::shared_ptr<Object>> ObjectList::placeCopies(ObjectList& list, std::int32_t layerOffset,
                                                             std::int32_t frameOffset, bool focusFirst) {
  // Checked before anything is placed, so a paste never stops half way.
  for (const auto& object : list.objects) {
    const std::int64_t layer = static_cast<std::int64_t>(object->layer) + layerOffset;
    if (layer < 0 || layer > kMaxFrame || !isFrame(static_cast<std::int64_t>(object->start) + frameOffset) ||
        !isFrame(static_cast<std::int64_t>(object->end) + frameOffset)) {
      throw System::makeException("Edit::ObjectList::placeCopies", "out of range.");
    }
  }
  Undo::UndoService* undo = Undo::UndoService::Get();
  UpdateSection section = EditService::Get()->beginUpdate();
  section.layersChanged = true;
  section.objectListeners = true;
  section.timeWindow = true;
  section.recordUndo();
  Scene& scene = section.getScene();
  GroupNumberMap groups;
  std::vector<std::shared_ptr<Object>> placed;
  bool first = true;
  for (const auto& source : list.objects) {
    const auto copy = createFilledObject(scene, source->layer + layerOffset, source->start + frameOffset,
                                         source->end + frameOffset, [&](Object& target) {
                                           source->copyTo(target);
                                           target.layer += layerOffset;
                                           target.start += frameOffset;
                                           target.end += frameOffset;
                                           // Copies are not part of the selection.
                                           target.selected = false;
                                         });
    undo->pushObjectUndoCreate(copy);
    if (source->group) {
      undo->pushObjectUndoGroup(copy);
      copy->joinGroup(regroup(groups, source->group));
    }
    if (first && focusFirst) {
      scene.focusObject = copy;
      section.focusListeners = true;
    }
    first = false;
    placed.push_back(copy);
  }
  list.range.layers.clear();
  return placed;
}

}  // namespace Edit
