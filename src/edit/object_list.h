#pragma once
// Lists of unplaced object copies (the edit clipboard, duplicates, several-
// object aliases) and their placement into the current scene as fresh
// objects, with their groups made anew and the placement recorded for undo.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "edit/object.h"

namespace Edit {

class ObjectList;
class Scene;

// The new group that stands for a group in a numbering: one new empty
// group per group met, the same one every time.
const std::shared_ptr<Group>& regroup(GroupNumberMap& groups, const std::shared_ptr<Group>& group);

// The extent of a list: its layers and frames, and per layer the lowest
// start and highest end.
struct ObjectListRange {
  struct Frames {
    std::int32_t start;
    std::int32_t end;
  };

  // All zero for an empty list. The per-layer map is widened, not emptied.
  static void calcRange(ObjectListRange& range, const ObjectList& list);

  std::int32_t minLayer = 0;
  std::int32_t maxLayer = 0;
  std::int32_t startFrame = 0;
  std::int32_t endFrame = 0;
  std::unordered_map<std::int32_t, Frames> layers;
};

class ObjectList {
 public:
  // Appends a deep copy: flags, layer, frames, boundaries, fresh effects and
  // the same group pointer (the copy is not a member of the group).
  void pushCopy(const std::shared_ptr<Object>& object);
  void clear();
  bool empty() const { return objects.empty(); }

  // True when the list, moved by the offsets, overlaps nothing on the
  // scene's layers; otherwise layerOffset has grown by one. Uses the range
  // as last computed.
  bool fitsAt(const Scene& scene, std::int32_t frameOffset, std::int32_t& layerOffset) const;

  // Places copies with the lowest layer on layer and the first frame at
  // frame or, when something is in the way, the first frame after it
  // where nothing is. Returns the copies placed.
  static std::vector<std::shared_ptr<Object>> placeAtFreeFrame(ObjectList& list, std::int32_t layer,
                                                               std::int32_t frame, bool focusFirst);
  // Places fresh copies moved by the offsets in one update section that
  // records their creation and their new groups; with focusFirst the first
  // copy becomes the focus object. Returns the copies placed.
  static std::vector<std::shared_ptr<Object>> placeCopies(ObjectList& list, std::int32_t layerOffset,
                                                          std::int32_t frameOffset, bool focusFirst);

  std::vector<std::shared_ptr<Object>> objects;
  ObjectListRange range;

 private:
  struct Blocking {
    const Object* object;
    std::int32_t entryStart;  // the lowest start of the blocked entry
  };
  // An object of the scene in the way of an entry of the list moved by the
  // offsets (the latest starting one); null when nothing is in the way.
  Blocking findBlocking(const Scene& scene, std::int64_t frameOffset, std::int32_t layerOffset) const;
};

// Creates an empty object on a layer and lets fill make it whole; when fill
// throws, the object is taken off the layer again before the exception
// passes on, so no half-made object stays placed.
std::shared_ptr<Object> createFilledObject(Scene& scene, std::int32_t layer, std::int32_t start, std::int32_t end,
                                           const std::function<void(Object&)>& fill);

}  // namespace Edit
