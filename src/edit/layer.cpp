#include "edit/layer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "effect/effect_define.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/text.h"

namespace Edit {

namespace {

const std::shared_ptr<Object> kNoObject;

std::int32_t toFrame(std::int64_t frame) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The layer count of a control object's scope; 0 means every layer below.
std::int32_t controlLayerCount(const Object& object) {
  const Effect::EffectItemLayerRange* range = object.getLayerRange();
  const std::int32_t count = range != nullptr ? range->value : 0;
  return count == 0 ? kAllLayers : count;
}

}  // namespace

// Layer settings.

bool Layer::loadIniSection(const System::IniFile::SectionRef& section) {
  name = section.findValue("name").toString(std::wstring());
  lock = section.findValue("lock").toInt(0) != 0;
  hide = section.findValue("hide").toInt(0) != 0;
  return hide;
}

void Layer::saveIniSection(System::File& file, std::int32_t sceneId, std::int32_t index) const {
  System::writeAll(file, System::format("layer=%d\r\n", index));
  if (sceneId != 0) System::writeAll(file, System::format("scene=%d\r\n", sceneId));
  if (!name.empty()) System::IniFile::Save::writeKeyValue(file, "name", name);
  if (lock) System::writeAll(file, "lock=1\r\n");
  if (hide) System::writeAll(file, "hide=1\r\n");
}

// One layer.

LayerObjectList::LayerObjectList(std::int32_t index) : layer(std::make_shared<Layer>(index)) {}

LayerObjectList& LayerObjectList::defaultRecord() {
  static LayerObjectList record(-1);
  return record;
}

LayerObjectList::const_iterator LayerObjectList::lowerBoundByEnd(std::int32_t frame) const {
  return std::lower_bound(objects.begin(), objects.end(), frame,
                          [](const std::shared_ptr<Object>& object, std::int32_t f) { return object->end < f; });
}

LayerObjectList::const_iterator LayerObjectList::upperBoundByStart(std::int32_t frame) const {
  return std::upper_bound(objects.begin(), objects.end(), frame,
                          [](std::int32_t f, const std::shared_ptr<Object>& object) { return f < object->start; });
}

const std::shared_ptr<Object>& LayerObjectList::findObject(std::int32_t first, std::int32_t last) const {
  const std::int64_t middle = (static_cast<std::int64_t>(first) + last) / 2;
  const std::shared_ptr<Object>* best = &kNoObject;
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (auto it = lowerBoundByEnd(first); it != objects.end() && (*it)->start <= last; ++it) {
    const std::int64_t distance = std::min(std::llabs((*it)->end - middle), std::llabs((*it)->start - middle));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &*it;
    }
  }
  return *best;
}

const std::shared_ptr<Object>& LayerObjectList::findObjectAtFrame(std::int32_t frame) const {
  const auto it = lowerBoundByEnd(frame);
  return it != objects.end() && (*it)->start <= frame ? *it : kNoObject;
}

void LayerObjectList::removeObjectsIf(const std::function<bool(const std::shared_ptr<Object>&)>& predicate) {
  objects.erase(std::remove_if(objects.begin(), objects.end(), predicate), objects.end());
}

std::shared_ptr<Layer> LayerObjectList::resetLayer() {
  const std::int32_t index = layer->layerIndex;
  layer->layerIndex = -1;
  layer = std::make_shared<Layer>(index);
  return layer;
}

void LayerObjectList::markOrderChanged(const Object& object) {
  if (isDefault()) return;
  orderChanged = true;
  if (object.control) controlChanged = true;
}

void LayerObjectList::markRemoved(const Object& object) {
  if (isDefault()) return;
  objectRemoved = true;
  if (object.control) controlChanged = true;
}

void LayerObjectList::markControlChanged() {
  if (!isDefault()) controlChanged = true;
}

// The layers of a scene.

LayerObjectManager::LayerObjectManager() { layers.push_back(std::make_unique<LayerObjectList>(0)); }

LayerObjectList& LayerObjectManager::getLayerObjectList(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) return LayerObjectList::defaultRecord();
  return *layers[static_cast<std::size_t>(index)];
}

void LayerObjectManager::extendLayer(std::int32_t index) {
  if (index < 0) return;
  while (layers.size() <= static_cast<std::size_t>(index)) {
    layers.push_back(std::make_unique<LayerObjectList>(static_cast<std::int32_t>(layers.size())));
  }
}

void LayerObjectManager::checkLayerIndex(std::int32_t layer, const char* place) {
  // The shared record of out-of-range indexes never takes objects.
  if (layer < 0) throw System::makeException(place, "invalid layer index.");
}

std::shared_ptr<Layer> LayerObjectManager::insertLayer(std::int32_t index, const std::shared_ptr<Layer>& settings) {
  checkLayerIndex(index, "Edit::LayerObjectManager::insertLayer");
  const std::int32_t n = findLastUsedLayer() + 1;
  extendLayer(std::max(n, index));
  if (index < n) moveLayer(n, index);
  LayerObjectList& record = *layers[static_cast<std::size_t>(index)];
  if (!settings) return record.resetLayer();
  // The settings that give way leave the scene, as a reset's do.
  record.layer->layerIndex = -1;
  record.layer = settings;
  settings->layerIndex = index;
  return settings;
}

std::shared_ptr<Layer> LayerObjectManager::clearLayer(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) return {};
  LayerObjectList& record = *layers[static_cast<std::size_t>(index)];
  for (const auto& object : record.objects) {
    if (object->layer == index) object->layer = -1;
  }
  record.objects.clear();
  record.controlChanged = true;
  // Only the layers up to the last one in use move up: a plain empty layer
  // below it moves nothing.
  const std::int32_t last = std::max(findLastUsedLayer(), index);
  moveLayer(index, last);
  return layers[static_cast<std::size_t>(last)]->resetLayer();
}

std::int32_t LayerObjectManager::findLastUsedLayer() const {
  // Read from the records rather than lastLayer, which waits for the next
  // update while one edit inserts or removes several layers. A named,
  // locked or hidden layer counts as used even when empty, so inserting or
  // removing a layer above it moves its settings with it.
  for (std::size_t i = layers.size(); i-- > 0;) {
    const auto index = static_cast<std::int32_t>(i);
    if (!layers[i]->layer->isPlain()) return index;
    for (const auto& object : layers[i]->objects) {
      if (object->layer == index) return index;
    }
  }
  return 0;
}

void LayerObjectManager::swapLayers(std::size_t upper) {
  std::swap(layers[upper], layers[upper + 1]);
  for (std::size_t i = upper; i <= upper + 1; ++i) {
    const auto now = static_cast<std::int32_t>(i);
    const auto before = static_cast<std::int32_t>(i == upper ? upper + 1 : upper);
    LayerObjectList& record = *layers[i];
    record.layer->layerIndex = now;
    // Entries that already belong to another layer keep their index.
    for (const auto& object : record.objects) {
      if (object->layer == before) object->layer = now;
    }
  }
}

bool LayerObjectManager::moveLayer(std::int32_t from, std::int32_t to) {
  const auto size = static_cast<std::int32_t>(layers.size());
  if (from == to || from < 0 || to < 0 || from >= size || to >= size) return false;
  for (std::int32_t i = from; i < to; ++i) swapLayers(static_cast<std::size_t>(i));
  for (std::int32_t i = from; i > to; --i) swapLayers(static_cast<std::size_t>(i - 1));
  return true;
}

void LayerObjectManager::clearAll() {
  for (const auto& record : layers) {
    for (const auto& object : record->objects) object->layer = -1;
  }
  layers.clear();
  layers.push_back(std::make_unique<LayerObjectList>(0));
  updateLayers();
}

void LayerObjectManager::enumControlRange(std::int32_t target, std::int32_t first, std::int32_t last,
                                          const std::function<void(std::int32_t, std::int32_t, bool)>& callback) const {
  const std::int32_t count = std::min<std::int64_t>(target, static_cast<std::int64_t>(layers.size()));
  for (std::int32_t i = 0; i < count; ++i) {
    const auto& ranges = layers[static_cast<std::size_t>(i)]->controlRanges;
    auto it = std::lower_bound(ranges.begin(), ranges.end(), first,
                               [](const ControlRange& range, std::int32_t f) { return range.end < f; });
    for (; it != ranges.end() && it->start <= last; ++it) {
      const std::int64_t reach = static_cast<std::int64_t>(i) + it->layerCount;
      if (reach < target) continue;
      callback(it->start, it->end, reach == target);
    }
  }
}

// Objects.

std::shared_ptr<Object> LayerObjectManager::createEmptyObject(std::int32_t layer, std::int32_t start,
                                                               std::int32_t end) {
  checkLayerIndex(layer, "Edit::LayerObjectManager::createEmptyObject");
  extendLayer(layer);
  LayerObjectList& record = *layers[static_cast<std::size_t>(layer)];
  record.orderChanged = true;
  record.controlChanged = true;
  auto object = std::make_shared<Object>(start, end, layer);
  record.objects.push_back(object);
  return object;
}

std::shared_ptr<Object> LayerObjectManager::createObject(const std::wstring& effectName, std::int32_t layer,
                                                          std::int32_t start, std::int32_t end) {
  checkLayerIndex(layer, "Edit::LayerObjectManager::createObject");
  extendLayer(layer);
  LayerObjectList& record = *layers[static_cast<std::size_t>(layer)];
  record.orderChanged = true;
  auto object = std::make_shared<Object>(start, end, layer);
  record.objects.push_back(object);
  try {
    EffectManager::addEffectByName(*object, effectName, nullptr);
  } catch (...) {
    record.removeObjectsIf([&](const std::shared_ptr<Object>& entry) { return entry == object; });
    object->layer = -1;
    throw;
  }
  if (object->control) record.controlChanged = true;
  return object;
}

void LayerObjectManager::insertObject(const std::shared_ptr<Object>& object, std::int32_t layer) {
  checkLayerIndex(layer, "Edit::LayerObjectManager::insertObject");
  extendLayer(layer);
  if (object->layer != -1) getLayerObjectList(object->layer).markRemoved(*object);
  object->layer = layer;
  LayerObjectList& record = *layers[static_cast<std::size_t>(layer)];
  record.markOrderChanged(*object);
  // An object taken off this layer in the same edit still has its entry.
  if (std::find(record.objects.begin(), record.objects.end(), object) == record.objects.end()) {
    record.objects.push_back(object);
  }
}

void LayerObjectManager::unplaceObject(Object& object) {
  getLayerObjectList(object.layer).markRemoved(object);
  object.layer = -1;
}

void LayerObjectManager::updateLayers() {
  lastLayer = 0;
  lastFrame = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    LayerObjectList& record = *layers[i];
    const auto index = static_cast<std::int32_t>(i);
    if (record.objectRemoved) {
      record.removeObjectsIf([index](const std::shared_ptr<Object>& object) { return object->layer != index; });
      record.objectRemoved = false;
    }
    if (record.orderChanged) {
      std::sort(record.objects.begin(), record.objects.end(),
                [](const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) { return a->start < b->start; });
      record.orderChanged = false;
    }
    if (record.controlChanged) {
      record.controlRanges.clear();
      for (const auto& object : record.objects) {
        if (object->control) record.controlRanges.push_back({object->start, object->end, controlLayerCount(*object)});
      }
      record.controlChanged = false;
    }
    if (!record.objects.empty()) {
      lastFrame = std::max(lastFrame, record.objects.back()->end);
      lastLayer = index;
    }
  }
}

// Lengths.

const Object* LayerObjectManager::previousObject(const Object& object) const {
  const Object* found = nullptr;
  for (const auto& other : getLayerObjectList(object.layer).objects) {
    if (other.get() == &object || other->layer != object.layer || other->start >= object.start) continue;
    if (found == nullptr || other->start > found->start) found = other.get();
  }
  return found;
}

const Object* LayerObjectManager::nextObject(const Object& object) const {
  const Object* found = nullptr;
  for (const auto& other : getLayerObjectList(object.layer).objects) {
    if (other.get() == &object || other->layer != object.layer || other->start <= object.start) continue;
    if (found == nullptr || other->start < found->start) found = other.get();
  }
  return found;
}

void LayerObjectManager::setObjectLength(Object& object, std::int32_t length, bool fromStart) {
  if (!object.boundaries.empty()) return;
  const std::int64_t d = std::max<std::int64_t>(0, static_cast<std::int64_t>(length) - 1);
  const std::int64_t current = static_cast<std::int64_t>(object.end) - object.start;
  if (d == current) return;
  if (d < current) {
    if (fromStart) {
      object.start = toFrame(object.end - d);
    } else {
      object.end = toFrame(object.start + d);
    }
    return;
  }
  if (fromStart) {
    // Never at or before the previous object, nor before frame 0.
    const Object* previous = previousObject(object);
    const std::int64_t limit = previous != nullptr ? static_cast<std::int64_t>(previous->end) + 1 : 0;
    object.start = toFrame(std::max(object.end - d, std::min<std::int64_t>(limit, object.start)));
  } else {
    const Object* next = nextObject(object);
    std::int64_t end = object.start + d;
    if (next != nullptr && end >= next->start) end = static_cast<std::int64_t>(next->start) - 1;
    object.end = toFrame(end);
  }
}

void LayerObjectManager::scaleObjectLength(Object& object, std::int32_t length) {
  const Object* next = nextObject(object);
  std::int64_t end = static_cast<std::int64_t>(object.start) + length - 1;
  if (next != nullptr && end >= next->start) end = static_cast<std::int64_t>(next->start) - 1;
  if (end == object.end) return;
  const float ratio = static_cast<float>(end - object.start) /
                      static_cast<float>(std::max<std::int64_t>(1, static_cast<std::int64_t>(object.end) - object.start));
  std::int32_t previous = 0;
  for (std::int32_t& offset : object.boundaries) {
    const auto scaled = static_cast<std::int32_t>(static_cast<float>(offset) * ratio);
    offset = std::max(previous + 1, scaled);
    previous = offset;
  }
  // The end stays one frame after the last boundary; without boundaries an
  // object may be one frame long.
  const std::int64_t minimum = static_cast<std::int64_t>(object.start) + (object.boundaries.empty() ? 0 : previous + 1);
  object.end = toFrame(std::max(minimum, end));
  getLayerObjectList(object.layer).markOrderChanged(object);
}

void LayerObjectManager::changeSectionLength(Object& object, std::int32_t section, std::int32_t length) {
  const auto n = static_cast<std::int32_t>(object.boundaries.size());
  // Other values would put boundaries onto each other.
  if (section < 0 || section > n || length < 1) return;
  const std::int32_t q = object.getPointFrame(section);
  const std::int32_t r = object.getPointFrame(section + 1);
  const Object* next = nextObject(object);
  std::int64_t end = static_cast<std::int64_t>(object.end) + length - (r - q);
  if (next != nullptr && end >= next->start) end = static_cast<std::int64_t>(next->start) - 1;
  const std::int32_t shift = toFrame(end) - object.end;
  for (std::size_t k = static_cast<std::size_t>(section); k < object.boundaries.size(); ++k) {
    object.boundaries[k] += shift;
  }
  object.end = toFrame(end);
  getLayerObjectList(object.layer).markOrderChanged(object);
}

}  // namespace Edit
