#pragma once
// Scenes and the project: a project maps scene ids to scenes; a scene owns
// its layers, its own undo history and the view state of the windows that
// show it.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "edit/code_trust.h"
#include "edit/layer.h"
#include "effect/object_timing.h"
#include "system/ini_file.h"
#include "undo/undo_item.h"

namespace Edit {

namespace FileForm {
class BuildBound;
}

// Decimal integers joined by ','; reading stops at the first piece that is
// not a number and keeps what came before.
void stringToIntList(const std::wstring& text, std::vector<std::int32_t>& list);
std::wstring intListToString(const std::vector<std::int32_t>& list);

// The preview's free-view camera.
struct SceneDisplayCamera {
  float eye[4] = {0, 0, -1024, 1};
  float target[4] = {0, 0, 0, 1};
  float up[4] = {0, 1, 0, 0};
  float tilt = 0;
  float focal = 1024;

  // Eye and target as six "%f" values, empty for the default position.
  std::string toString() const;
  // Takes exactly six numbers; anything else leaves the camera as it is.
  void fromString(const std::string& text);
};

// The timeline zoom: 10000 is one pixel per frame. A value that is not one
// of the timeline's zoom steps becomes 10000.
struct FrameZoom {
  using StepTest = bool (*)(std::int32_t value);
  // The timeline's zoom steps, ascending.
  static constexpr std::array<std::int32_t, 27> kSteps{20,    30,    40,    50,    75,    100,   150,
                                                        200,   300,   400,   500,   750,   1000,  1500,
                                                        2000,  3000,  4000,  5000,  7500,  10000, 15000,
                                                        20000, 30000, 40000, 50000, 75000, 100000};
  // The index of a step, or -1 when the value is none.
  static std::int32_t stepIndex(std::int32_t value);
  static bool isTableStep(std::int32_t value) { return stepIndex(value) >= 0; }
  // The step that many places from this value (a value outside the table
  // counts as index -1), kept inside the table, normalised onto it.
  FrameZoom getSteppedZoom(std::int32_t steps) const;
  // The timeline's test from the edit model's port, taken when a zoom is
  // made; without one every value is refused.
  static StepTest getStepTest();

  void set(std::int32_t newValue) { value = isStep != nullptr && isStep(newValue) ? newValue : 10000; }

  std::int32_t value = 10000;
  StepTest isStep = getStepTest();
};

class CommandMenu;
class Scene;

// The selected objects of a scene, in the order of selection.
class SelectObjectList {
 public:
  // Adds an object that is neither selected nor on a locked layer; an
  // already selected one is remembered as the last already selected.
  void add(const std::shared_ptr<Object>& object, const Scene& scene);
  // Adds the object's placed group members (the object alone without a
  // group); false when the object is already selected.
  bool addGroup(const std::shared_ptr<Object>& object, Scene& scene);
  // Clears every selected flag and empties the list.
  void clear();
  // Takes one object out, clearing its flag; false when it was not in.
  bool remove(const Object* object);
  bool contains(const Object* object) const;

  std::vector<std::shared_ptr<Object>> objects;
  Object* lastAlreadySelected = nullptr;
  bool controlSelected = false;
  std::int32_t maxLayer = 0;
};

class Scene : public Effect::SceneTiming, public LayerObjectManager {
 public:
  Scene(std::int32_t id, std::int32_t displayOrder);

  // "Root" for id 0, else "Scene" and the id, each word translated.
  static std::wstring getDefaultName(std::int32_t id);
  // Replaces the contents by a copy of the source; name, id, display
  // order and undo history stay.
  void copyFrom(const Scene& source);

  // The scene keys of the project file (all but "scene" itself, which the
  // reader uses to find the scene).
  void saveIniSection(System::File& file, std::int32_t sceneId) const;
  void loadIniSection(const System::IniFile::SectionRef& section);
  // The section "montax" of a legacy object file: name (the default name
  // when empty) and format.
  void loadMtoSection(const System::IniFile::SectionRef& section, const std::wstring& sceneName);

  // What edit commands act on: the placed selected objects when anything
  // is selected, else the focus object when it is placed, else none.
  std::vector<std::shared_ptr<Object>> getTargetObjects() const;
  bool anyOfTargetObject(const std::function<bool(const Object&)>& predicate) const;

  // Appends the scene commands on this scene to a menu.
  static void insertSceneMenu(const std::shared_ptr<Scene>& scene, CommandMenu& menu);
  // Name, total time, video and audio format as a tooltip at the cursor.
  void showSceneInfo() const;
  std::wstring getSceneInfo() const;

  Undo::UndoHistory undoHistory;
  std::wstring name;
  std::int32_t width = 1920;
  std::int32_t height = 1080;
  std::int32_t audioRate = 48000;
  std::int32_t currentFrame = 0;
  // Written by the movie player on the user-interface thread and its
  // render callbacks, read by the render workers and the windows.
  std::atomic<bool> playing{false};
  // The frame playback has reached: shown or dropped last.
  std::atomic<std::int32_t> playingFrame{0};
  std::shared_ptr<Object> focusObject;
  std::int32_t selectStartFrame = -1;
  std::int32_t selectEndFrame = -1;
  std::int32_t rangeAnchorFrame = 0;
  float tempoBeatPerMinute = 120;
  std::int32_t tempoBeatTime = 4;
  float tempoOffsetTime = 0;
  std::vector<std::int32_t> gridX;
  std::vector<std::int32_t> gridY;
  std::int32_t gridWidth = 200;
  std::int32_t gridHeight = 200;
  float gridStep = 200;
  float gridRange = 10000;
  SceneDisplayCamera displayCamera;
  std::int32_t displayFrame = 0;
  std::int32_t visibleFrameCount = 0;
  std::int32_t displayLayer = 0;
  FrameZoom zoom;
  SelectObjectList selection;
  std::int32_t displayOrder;
};

class Project {
 public:
  std::shared_ptr<Scene> getScene(std::int32_t id) const;
  // A missing scene is created behind the others in display order.
  std::shared_ptr<Scene> getOrCreateScene(std::int32_t id);

  // The project file. Saving replaces the file only once it is completely
  // written, whatever the memory budget, and answers what opening it needs
  // of the budget (FileForm::neededToOpen); unsavedWork marks a copy
  // (backup, resume file) of work that its own file does not hold yet. Loading expects an emptied project and
  // an open update section; a file with content but none of the project
  // file's sections, and faults outside object sections, throw; faulty
  // objects, and sections that name a negative scene id, are dropped and
  // reported once, and loading then answers false. A current scene that
  // the file does not hold is logged and replaced by one it holds.
  std::uint64_t saveProjectFile(const std::wstring& path, bool unsavedWork = false);
  // The same contents into an open file (the crash backup's copy in memory).
  std::uint64_t writeProjectFile(System::File& file, bool unsavedWork) const;
  bool loadProjectFile(const std::wstring& path);
  // Scenes by display order (equal orders by id).
  std::vector<std::shared_ptr<Scene>> getSceneList() const;
  // Releases every scene and the code trusted; current scene 0, empty paths.
  void clear();
  // The lowest id from 1 that no scene has.
  std::int32_t getFreeSceneId() const;
  // Nothing for scene 0 or the current scene.
  void deleteScene(std::int32_t id);
  // After the project file moved: file items under the old project folder
  // whose files are missing move under the new one, once the user agrees.
  void updateEffectItemFilePath(const std::wstring& newPath);

  std::wstring path;
  // Where Save asks for a name while there is no path: for a restored
  // backup, the project it was made from; empty otherwise.
  std::wstring suggestedPath;
  std::int32_t currentSceneId = 0;
  // Whether the file read last was written with unsaved work.
  bool unsavedWork = false;
  // The code that the project carries (text object blocks, script values)
  // which may run with every library: what its user trusted or wrote.
  TrustedCode trustedCode;
  std::unordered_map<std::int32_t, std::shared_ptr<Scene>> scenes;

 private:
  bool readDocument(const System::IniFile& document, const FileForm::BuildBound& bound);
  void checkCurrentScene();
};

}  // namespace Edit
