#include "edit/object_undo.h"

#include "edit/edit_service.h"
#include "effect/effect_items.h"

namespace Edit {

namespace {

void raiseWindows(UpdateSection& section) {
  section.settingsRebuild = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.textWindow = true;
}

// Where the layer with these settings is now; where the other snapshot saw
// it when the settings are no longer in the scene.
std::int32_t findLayer(const Scene& scene, const Layer& layer, std::int32_t other) {
  const std::int32_t index = layer.layerIndex;
  if (index >= 0 && scene.getLayerObjectList(index).layer.get() == &layer) return index;
  return other;
}

void raiseLayers(UpdateSection& section) {
  section.timeWindow = true;
  section.objectListeners = true;
  section.layerListeners = true;
}

}  // namespace

// Layer and frames.

void ObjectUndoUpdate::store(Object& object) {
  layer = object.layer;
  start = object.start;
  end = object.end;
  if (!object.boundaries.empty()) boundaries = object.boundaries;
}

void ObjectUndoUpdate::restore(UpdateSection& section, const std::shared_ptr<Object>& object) {
  Scene& scene = section.getScene();
  object->start = start;
  object->end = end;
  scene.getLayerObjectList(object->layer).markOrderChanged(*object);
  if (layer != object->layer) {
    if (layer < 0) {
      scene.unplaceObject(*object);
    } else {
      scene.insertObject(object, layer);
    }
  }
  if (boundaries) object->boundaries = *boundaries;
  section.layersChanged = true;
  section.sectionReset = true;
  section.timeWindow = true;
}

bool ObjectUndoUpdate::commit(ObjectUndoUpdate& after) {
  const std::size_t count = boundaries ? boundaries->size() : 0;
  const std::size_t afterCount = after.boundaries ? after.boundaries->size() : 0;
  if (count == afterCount && count > 0 && *boundaries != *after.boundaries) return true;
  boundaries.reset();
  after.boundaries.reset();
  return start != after.start || end != after.end || layer != after.layer;
}

// Placement.

void ObjectUndoCreateDelete::restore(UpdateSection& section, const std::shared_ptr<Object>& object) {
  Scene& scene = section.getScene();
  if (layer == -1) {
    scene.unplaceObject(*object);
  } else {
    scene.insertObject(object, layer);
  }
  section.layersChanged = true;
}

void ObjectUndoSection::restore(UpdateSection& section, const std::shared_ptr<Object>& object) {
  object->boundaries = boundaries;
  section.sectionReset = true;
  section.timeWindow = true;
}

void ObjectUndoGroup::restore(UpdateSection&, const std::shared_ptr<Object>& object) { object->joinGroup(group); }

void ObjectUndoEffect::restore(UpdateSection& section, const std::shared_ptr<Object>& object) {
  object->effects = effects;
  // The restored head decides whether the object governs a scope.
  const std::uint8_t control = !effects.empty() && EffectManager::isScopeControl(*effects.front()) ? 1 : 0;
  if (control != object->control) {
    object->control = control;
    section.getScene().getLayerObjectList(object->layer).markControlChanged();
    section.layersChanged = true;
  }
  raiseWindows(section);
}

void ObjectUndoFlag::store(Object& object) {
  clipping = object.clipping;
  camera = object.camera;
}

void ObjectUndoFlag::restore(UpdateSection& section, const std::shared_ptr<Object>& object) {
  object->clipping = clipping;
  object->camera = camera;
  raiseWindows(section);
}

void ObjectUndoLayerRange::store(Object& object) {
  const Effect::EffectItemLayerRange* range = object.getLayerRange();
  value = range != nullptr ? range->value : 0;
}

void ObjectUndoLayerRange::restore(UpdateSection& section, const std::shared_ptr<Object>& object) {
  section.getScene().getLayerObjectList(object->layer).markControlChanged();
  if (Effect::EffectItemLayerRange* range = object->getLayerRange()) range->value = value;
  section.layersChanged = true;
  raiseWindows(section);
}

// Layers.

void LayerUndoUpdate::store(Layer& layer) {
  hide = layer.hide;
  lock = layer.lock;
  name = layer.name;
}

void LayerUndoUpdate::restore(UpdateSection& section, const std::shared_ptr<Layer>& layer) {
  layer->hide = hide;
  layer->lock = lock;
  layer->name = name;
  raiseLayers(section);
}

bool LayerUndoMove::commit(LayerUndoMove& after) {
  other = after.index;
  after.other = index;
  return index != after.index;
}

void LayerUndoMove::restore(UpdateSection& section, const std::shared_ptr<Layer>& layer) {
  Scene& scene = section.getScene();
  scene.moveLayer(findLayer(scene, *layer, other), index);
  section.layersChanged = true;
  raiseLayers(section);
}

bool LayerUndoCreateDelete::commit(LayerUndoCreateDelete& after) {
  other = after.index;
  after.other = index;
  return index != after.index;
}

void LayerUndoCreateDelete::restore(UpdateSection& section, const std::shared_ptr<Layer>& layer) {
  Scene& scene = section.getScene();
  if (index == -1) {
    const std::int32_t at = findLayer(scene, *layer, other);
    if (at >= 0) scene.clearLayer(at);
  } else {
    layer->layerIndex = index;
    scene.insertLayer(index, layer);
  }
  section.layersChanged = true;
  raiseLayers(section);
}

}  // namespace Edit
