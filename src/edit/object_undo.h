#pragma once
// Undo snapshots of objects and layers. Each offers store (read the
// target), restore (write it back inside an update section, raising the
// refreshes it needs) and commit (compare with the after-snapshot, keep
// only what differs, answer whether anything changed).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/layer.h"
#include "edit/object.h"

namespace Edit {

class UpdateSection;

// Layer and frames, and the boundaries while they differ.
class ObjectUndoUpdate {
 public:
  void store(Object& object);
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(ObjectUndoUpdate& after);

  std::int32_t layer = -1;
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::optional<std::vector<std::int32_t>> boundaries;
};

// Placement: the layer, -1 when not placed.
class ObjectUndoCreateDelete {
 public:
  void store(Object& object) { layer = object.layer; }
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(const ObjectUndoCreateDelete& after) const { return layer != after.layer; }

  std::int32_t layer = -1;
};

class ObjectUndoSection {
 public:
  void store(Object& object) { boundaries = object.boundaries; }
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(const ObjectUndoSection& after) const { return boundaries != after.boundaries; }

  std::vector<std::int32_t> boundaries;
};

class ObjectUndoGroup {
 public:
  void store(Object& object) { group = object.group; }
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(const ObjectUndoGroup& after) const { return group != after.group; }

  std::shared_ptr<Group> group;
};

// The chain: the same effect instances, so removed effects stay alive.
class ObjectUndoEffect {
 public:
  void store(Object& object) { effects = object.effects; }
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(const ObjectUndoEffect& after) const { return effects != after.effects; }

  EffectManager::EffectList effects;
};

class ObjectUndoFlag {
 public:
  void store(Object& object);
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(const ObjectUndoFlag& after) const {
    return clipping != after.clipping || camera != after.camera;
  }

  bool clipping = false;
  bool camera = true;
};

// The layer count of the first effect's layer-range item.
class ObjectUndoLayerRange {
 public:
  void store(Object& object);
  void restore(UpdateSection& section, const std::shared_ptr<Object>& object);
  bool commit(const ObjectUndoLayerRange& after) const { return value != after.value; }

  std::int32_t value = 0;
};

class LayerUndoUpdate {
 public:
  void store(Layer& layer);
  void restore(UpdateSection& section, const std::shared_ptr<Layer>& layer);
  bool commit(const LayerUndoUpdate& after) const {
    return hide != after.hide || lock != after.lock || name != after.name;
  }

  bool hide = false;
  bool lock = false;
  std::wstring name;
};

// The layers are found by their settings, and by index where those
// settings have left the scene: an empty layer's settings give way when an
// undo puts a removed layer back in its record, and an index kept from the
// group's end still names the layer the history means.
//
// The layer's index; restoring moves the layer there.
class LayerUndoMove {
 public:
  void store(Layer& layer) { index = layer.layerIndex; }
  void restore(UpdateSection& section, const std::shared_ptr<Layer>& layer);
  bool commit(LayerUndoMove& after);

  std::int32_t index = -1;
  // The other snapshot's index, taken at commit.
  std::int32_t other = -1;
};

// Presence: the layer's index, -1 when not present.
class LayerUndoCreateDelete {
 public:
  void store(Layer& layer) { index = layer.layerIndex; }
  void restore(UpdateSection& section, const std::shared_ptr<Layer>& layer);
  bool commit(LayerUndoCreateDelete& after);

  std::int32_t index = -1;
  // The other snapshot's index, taken at commit.
  std::int32_t other = -1;
};

}  // namespace Edit
