#pragma once
// Layers of a scene: each layer's settings, its objects sorted by start
// frame, and the control objects' layer scopes. Sorting, dropping stale
// entries and rebuilding the scopes wait for one pass per edit
// (updateLayers), so frame look-ups stay binary searches.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/object.h"
#include "system/ini_file.h"

namespace System {
class File;
}

namespace Edit {

class ObjectList;

// A layer's settings.
class Layer {
 public:
  explicit Layer(std::int32_t layerIndex = -1) : layerIndex(layerIndex) {}

  // Reads "name", "lock" and "hide"; returns the hide flag.
  bool loadIniSection(const System::IniFile::SectionRef& section);
  // Writes "layer", "scene" (not for 0), then "name", "lock" and "hide"
  // when set.
  void saveIniSection(System::File& file, std::int32_t sceneId, std::int32_t index) const;
  // Neither named, hidden nor locked.
  bool isPlain() const { return !hide && !lock && name.empty(); }

  bool hide = false;
  std::wstring name;
  bool lock = false;
  std::int32_t layerIndex;  // -1 once detached from its scene
  // The empty layer's settings that gave way when these took their record.
  // Removing this layer gives them back, so that undo and redo of inserts
  // and deletes keep every layer's settings the same objects for the undo
  // items that hold them.
  std::weak_ptr<Layer> displaced;
};

// The layer scope of one control object.
struct ControlRange {
  std::int32_t start;
  std::int32_t end;
  std::int32_t layerCount;  // 1000000 for "every layer below"
};
constexpr std::int32_t kAllLayers = 1000000;
// Files may name layers below this. The model itself has no limit, but a
// file must not make a scene allocate records for absurd indexes.
constexpr std::int32_t kFileLayerLimit = 100000;

// One layer of a scene.
class LayerObjectList {
 public:
  using ObjectList = std::vector<std::shared_ptr<Object>>;
  using const_iterator = ObjectList::const_iterator;

  explicit LayerObjectList(std::int32_t index);

  // The empty record every out-of-range look-up gets.
  static LayerObjectList& defaultRecord();
  bool isDefault() const { return this == &defaultRecord(); }

  // First object whose end is at or after frame.
  const_iterator lowerBoundByEnd(std::int32_t frame) const;
  // First object whose start is after frame.
  const_iterator upperBoundByStart(std::int32_t frame) const;
  // The object reaching into [first, last] nearest its middle, or empty.
  const std::shared_ptr<Object>& findObject(std::int32_t first, std::int32_t last) const;
  // The object covering frame, or empty.
  const std::shared_ptr<Object>& findObjectAtFrame(std::int32_t frame) const;
  void removeObjectsIf(const std::function<bool(const std::shared_ptr<Object>&)>& predicate);
  // Detaches the settings (their index becomes -1) and gives the record new
  // plain settings with the old index.
  std::shared_ptr<Layer> resetLayer();
  // The same with the given settings; the detached ones.
  std::shared_ptr<Layer> replaceLayer(std::shared_ptr<Layer> settings);

  // Flags for the next updateLayers; the shared default record is never
  // marked.
  void markOrderChanged(const Object& object);
  void markRemoved(const Object& object);
  void markControlChanged();

  ObjectList objects;
  bool orderChanged = false;
  bool objectRemoved = false;
  bool controlChanged = false;
  std::shared_ptr<Layer> layer;
  std::vector<ControlRange> controlRanges;
};

// The layers of a scene.
class LayerObjectManager {
 public:
  LayerObjectManager();
  LayerObjectManager(const LayerObjectManager&) = delete;
  LayerObjectManager& operator=(const LayerObjectManager&) = delete;

  LayerObjectList& getLayerObjectList(std::int32_t index) const;
  // Appends records until the index exists.
  void extendLayer(std::int32_t index);
  // Inserts an empty layer at the index, with the given settings or new
  // plain ones; the settings now in place.
  std::shared_ptr<Layer> insertLayer(std::int32_t index, const std::shared_ptr<Layer>& settings);
  // Unplaces the layer's objects and removes the layer (the layers below
  // move up); the new settings of the emptied record.
  std::shared_ptr<Layer> clearLayer(std::int32_t index);
  bool moveLayer(std::int32_t from, std::int32_t to);
  void clearAll();
  // Control scopes on the layers above target within [first, last]:
  // callback(start, end, reaches exactly to target).
  void enumControlRange(std::int32_t target, std::int32_t first, std::int32_t last,
                        const std::function<void(std::int32_t, std::int32_t, bool)>& callback) const;

  // A new object with one effect of the named define; throws for an unknown
  // name or a refused chain, with the object taken off its layer again.
  std::shared_ptr<Object> createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t start,
                                       std::int32_t end);
  std::shared_ptr<Object> createEmptyObject(std::int32_t layer, std::int32_t start, std::int32_t end);
  // Places an object on a layer (moving it when it is placed elsewhere).
  void insertObject(const std::shared_ptr<Object>& object, std::int32_t layer);
  // Takes an object off its layer; it leaves the record at the next update.
  void unplaceObject(Object& object);
  // The end-of-edit pass.
  void updateLayers();

  // One object section of a project file, placed on its layer; on a fault
  // the object is taken off again and the exception passed on.
  std::shared_ptr<Object> loadObjectIniFile(const System::IniFile& document, const std::string& section,
                                            GroupNumberMap& groups);
  // Alias files: one object placed on the layer in the first gap at or
  // after start that holds it, cut short before the next object. From an
  // object alias, with its sections, flags and effects (the alias's frame
  // list sets the length when it has one); from an effect alias, with the
  // alias's effects over start..end.
  std::shared_ptr<Object> loadObjectAliasFile(const System::IniFile& document, std::int32_t layer,
                                              std::int32_t start, std::int32_t end);
  std::shared_ptr<Object> loadObjectAliasFileEffect(const System::IniFile& document, std::int32_t layer,
                                                    std::int32_t start, std::int32_t end);
  // One numbered section of a several-object alias as an unplaced object
  // appended to the list.
  static void pushObjectAliasFileToObjectList(const System::IniFile& document, const std::string& section,
                                              GroupNumberMap& groups, ObjectList& list);
  // One object section of a legacy object file (layers and frames counted
  // from 1), placed on its layer.
  std::shared_ptr<Object> loadObjectMtoFile(const System::IniFile& document, const std::string& section,
                                            GroupNumberMap& groups);
  // A new object read from the document, with an empty chain on the layer
  // that fill completes, counted on the document's bound (FileForm) with
  // the layers it adds; when fill throws, the object is taken off the layer
  // (and its group) again before the exception passes on.
  std::shared_ptr<Object> createLoadedObject(const System::IniFile& document, std::int32_t layer, std::int32_t start,
                                             std::int32_t end, const std::function<void(Object&)>& fill);
  // Unplaces every object that overlaps an earlier-starting one on its
  // layer (a broken file); the objects taken off, in layer order.
  std::vector<std::shared_ptr<Object>> dropOverlappingObjects();
  // A layer index read from a file: 0 up to kFileLayerLimit, else "invalid
  // layer index." with the place.
  static std::int32_t checkFileLayer(std::int32_t layer, const char* place);

  // Length changes; they keep the object clear of its neighbours.
  void setObjectLength(Object& object, std::int32_t length, bool fromStart);
  void scaleObjectLength(Object& object, std::int32_t length);
  void changeSectionLength(Object& object, std::int32_t section, std::int32_t length);

  std::int32_t lastLayer = 0;
  std::int32_t lastFrame = 0;
  std::vector<std::unique_ptr<LayerObjectList>> layers;

 private:
  static void checkLayerIndex(std::int32_t layer, const char* place);
  void swapLayers(std::size_t upper);
  // The highest layer that holds a placed object or settings that are not
  // plain, 0 when none does.
  std::int32_t findLastUsedLayer() const;
  // Neighbours of an object on its layer: the nearest start before and
  // after its own.
  const Object* previousObject(const Object& object) const;
  const Object* nextObject(const Object& object) const;
};

}  // namespace Edit
