#pragma once
// Objects of the edit model: an effect chain over an inclusive frame range
// divided into sections, placed on a layer, optionally in a group.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "effect/effect_base.h"
#include "effect/media_fit.h"
#include "effect/number_item.h"
#include "effect/object_timing.h"

namespace Effect {
class EffectDefine;
class EffectService;
}  // namespace Effect
namespace System {
class File;
class IniFile;
}  // namespace System

namespace Edit {

class Object;
class Scene;

using SectionValueMap = Effect::SectionValueMap;

// Objects that move and select together. Members are held by plain
// pointer; each member holds the group by shared pointer.
class Group {
 public:
  // The placed members, looked up on their layers of the scene.
  static std::vector<std::shared_ptr<Object>> getObjectList(const std::shared_ptr<Group>& group, Scene& scene);

  std::unordered_set<Object*> members;
};

// The group numbering of one file or object list: numbers from 1 in the
// order in which groups are first met. Numbers mean nothing outside it.
class GroupNumberMap {
 public:
  // Writing: the group's number, giving the next one to a new group.
  std::int32_t getNumber(const std::shared_ptr<Group>& group);
  // Reading: the group made for the number, a new one for a new number.
  const std::shared_ptr<Group>& getGroup(std::int32_t number);

 private:
  std::unordered_map<const Group*, std::int32_t> numbers_;
  std::unordered_map<std::int32_t, std::shared_ptr<Group>> groups_;
  std::int32_t next_ = 1;
};

using Effect::fitsAdd;
using Effect::fitsKeep;

// The effect chain of an object: [input, output, filters...],
// [filters...] or [control, filters...].
class EffectManager {
 public:
  using EffectList = std::vector<std::shared_ptr<Effect::EffectBase>>;

  EffectManager();

  // Adds an instance of the define where its kind belongs; the chain
  // index of the effect added or kept.
  std::size_t setEffectByDefine(Effect::EffectDefine& define);
  std::size_t setInputEffect(Effect::EffectDefine& define);
  std::size_t setOutputEffect(Effect::EffectDefine& define);
  std::size_t setFilterEffect(Effect::EffectDefine& define);
  std::size_t setControlEffect(Effect::EffectDefine& define);

  // Drops effects that do not fit the chain's class and adds a missing
  // output after an input.
  void normalizeEffectList();
  void moveUpEffect(const Effect::EffectBase* effect);
  void moveDownEffect(const Effect::EffectBase* effect);
  // Moves a just-appended filter back to directly after the reference.
  void insertEffectAfter(const Effect::EffectBase* effect, const Effect::EffectBase* reference);
  // Removes that instance; the first effect goes only when it is a filter
  // followed by another filter, so a chain never loses its head.
  void removeEffect(const Effect::EffectBase* effect);
  // sectionCount + 1 values for every number item of the effect.
  static void setSectionNum(Effect::EffectBase& effect, std::int32_t sectionCount);
  // Adds an effect of the named define with its default values and one
  // value per section point, moved to right after the reference when given;
  // the new effect.
  static Effect::EffectBase& addEffectByName(Object& object, const std::wstring& name,
                                             const Effect::EffectBase* reference);
  // The target's chain becomes fresh copies of this chain.
  void copyEffectList(EffectManager& target) const;
  // The index of the first entry of a chain that satisfies the predicate,
  // -1 for none.
  static std::int32_t findEffectIndex(const EffectList& chain,
                                      const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate);

  // What the timeline draws the chain as: 1, 2, 3 an input with a video,
  // audio or both-media output; 4, 5, 6 a video, audio or both-media filter
  // object; 7 a control object; 0 an empty chain.
  std::int32_t getObjectType() const;

  // True when the effect heads a group, camera, audio group or time scope.
  static bool isScopeControl(const Effect::EffectBase& effect);
  // The registry the chain was made with (the running one when none was).
  Effect::EffectService& getRegistry() const;

  Effect::EffectService* registry;
  bool control = false;
  EffectList effects;

 private:
  std::int32_t findEffect(const Effect::EffectBase* effect) const;
};

class Object : public Effect::ObjectTiming, public EffectManager {
 public:
  Object(std::int32_t start, std::int32_t end, std::int32_t layer);
  // Leaves its group, so that the group never lists a freed member.
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Leaves the group (member set and pointer).
  void resetGroup();
  // Leaves any group and joins this one (none: just leaves).
  void joinGroup(const std::shared_ptr<Group>& newGroup);

  // Copies clipping, camera and selected flags, layer, frames and section
  // boundaries, and fresh instances of the chain.
  void copyTo(Object& target) const;

  // Sections.
  std::int32_t findSectionIndex(std::int32_t frame) const;
  // Frame of section point k (0 the start, n + 1 the end).
  std::int32_t getPointFrame(std::int32_t point) const;
  std::int32_t getSectionLength(std::int32_t section) const;
  bool canAddSection(std::int32_t frame) const;
  bool canCreateSectionAt(std::int32_t frame) const;
  void insertSection(std::int32_t frame, const SectionValueMap* map);
  // Boundary number k, counted from 1.
  void deleteSection(std::int32_t boundary);

  // Item values of the object at a frame.
  static SectionValueMap getSectionValueMap(const std::shared_ptr<Scene>& scene,
                                            const std::shared_ptr<Object>& object, std::int32_t frame,
                                            bool interpolate);
  // Stored values of one point, keyed by this object's items or, with
  // another object, by the matching items of that one.
  static SectionValueMap getPointValueMap(const Object& object, std::int32_t point, const Object* other);

  // Makes left and right copies divided before frame; false when the frame
  // is not after the start or lies past the end.
  bool splitObject(std::int32_t frame, const std::shared_ptr<Object>& left, const std::shared_ptr<Object>& right,
                   const std::shared_ptr<Scene>& scene) const;
  // Extends the earlier object over this one; false unless it ends on the
  // same layer right before this one starts.
  bool joinObject(Object& earlier) const;

  // The first effect's layer-range item; null when it has none.
  Effect::EffectItemLayerRange* getLayerRange() const;

  // The object's form in project and alias files: the section with
  // "layer", "scene" (not 0), "focus" (for the focus object), "frame", the
  // flags and "group", then the effect sections "<section>.0", ".1" ...
  static void saveObjectIniSection(System::File& file, std::int32_t sceneId, const std::string& section,
                                   const Object& object, GroupNumberMap& groups, const Object* focus);
  // "frame": the start, the first frame of every further section, the end.
  void saveFrameIniKey(System::File& file) const;
  // "camera" and "clipping" when they differ from the defaults.
  void saveFlagIniKeys(System::File& file) const;
  void saveEffectIniSections(System::File& file, const std::string& section) const;
  void loadFlagIniKeys(const System::IniFile::SectionRef& section);
  // Adds the effects of "<section>.0", ".1" ... to the chain; throws "no
  // effect defined." without "<section>.0".
  void loadEffectIniFile(const System::IniFile& document, const std::string& section);
  // Adds the effects of "Effect.0", ".1" ... of an alias file; with an
  // anchor each added filter moves to directly after it. Throws "no effect
  // defined." without "Effect.0".
  void loadEffectAliasFile(const System::IniFile& document, const Effect::EffectBase* anchor);
  // The camera flag and the effects of a legacy object section; a filter
  // first is refused unless the section allows it ("overlay").
  void loadEffectMtoFile(const System::IniFile& document, const std::string& section);
  // Makes each absolute frame a section boundary; a frame that is not
  // strictly inside a section, or not before the end, throws "invalid
  // frame number list." with the place and changes nothing.
  void loadSectionFrames(const std::vector<std::int32_t>& frames, const char* place);

  // Every number item of the chain, in chain and item order.
  template <typename F>
  void forEachNumberItem(F&& f) const;

  std::shared_ptr<Group> group;
  std::int32_t layer;
  bool clipping = false;
  bool camera = true;
  bool selected = false;

 private:
  std::int32_t findDivisibleSection(std::int32_t frame) const;
};

template <typename F>
void Object::forEachNumberItem(F&& f) const {
  for (const auto& effect : effects) {
    for (Effect::EffectItem* item : effect->items) {
      if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) f(*number);
    }
  }
}

// The control effect that heads an object (a group, camera, audio group
// or time scope), when the object has one of that class.
template <typename T>
T* controlOf(const std::shared_ptr<Object>& object) {
  if (!object || object->effects.empty()) return nullptr;
  return dynamic_cast<T*>(object->effects.front().get());
}

}  // namespace Edit
