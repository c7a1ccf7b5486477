// The project file: writing and reading whole projects, the object and
// effect sections that alias files share, and the project-level
// operations that the file code and the commands need.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "edit/file_form.h"
#include "edit/neighbours.h"
#include "edit/object.h"
#include "edit/project_dialogs.h"
#include "edit/project_measure.h"
#include "edit/scene.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace Edit {

using FileForm::writeLine;
using FileForm::writeSection;

namespace {

void writeFloat(System::File& file, const char* key, float value) {
  writeLine(file, "%s=%f", key, static_cast<double>(value));
}

void writeWide(System::File& file, const char* key, const std::wstring& value) {
  System::IniFile::Save::writeKeyValue(file, key, value);
}

// Nested scenes are found by id: a scene that leaves the project takes its
// cached frames and sound with it.
void forgetCached(std::int32_t sceneId) {
  if (SceneCacheServices* cache = neighbours().sceneCache) cache->forgetScene(sceneId);
}

// The scenes of a project being read, made as the project makes them
// (behind the others in display order) but without searching every scene
// for the highest order each time, so that a file of many scenes reads in
// linear time. Each scene the file names counts once on the document's
// bound, also one the emptied project holds already.
class SceneLookup {
 public:
  SceneLookup(Project& project, const System::IniFile& document) : project_(project), document_(document) {
    for (const auto& entry : project.scenes) {
      note(*entry.second);
      uncounted_.insert(entry.first);
    }
  }
  std::shared_ptr<Scene> get(std::int32_t id) {
    if (auto scene = project_.getScene(id)) {
      if (uncounted_.erase(id) != 0) FileForm::BuildBound::count(document_, FileForm::kSceneBytes);
      return scene;
    }
    FileForm::BuildBound::count(document_, FileForm::kSceneBytes);
    const auto order = static_cast<std::int32_t>(
        any_ ? std::min<std::int64_t>(static_cast<std::int64_t>(highest_) + 1, std::numeric_limits<std::int32_t>::max())
             : 0);
    auto scene = std::make_shared<Scene>(id, order);
    project_.scenes.emplace(id, scene);
    note(*scene);
    return scene;
  }
  // After a scene's order changed.
  void note(const Scene& scene) {
    highest_ = any_ ? std::max(highest_, scene.displayOrder) : scene.displayOrder;
    any_ = true;
  }

 private:
  Project& project_;
  const System::IniFile& document_;
  std::set<std::int32_t> uncounted_;
  std::int32_t highest_ = 0;
  bool any_ = false;
};

// Written only into copies of a project that hold work its own file lacks.
constexpr const char* kUnsavedKey = "edit.unsaved";

// An empty file is an empty project; a file with content from which none
// of the project file's sections can be read (random bytes, UTF-16, lines
// ended by CR alone) is not a project file, and opening it must not look
// like a success.
void checkProjectSections(const System::IniFile& document) {
  for (const char* name : {"project", "scene.0", "layer.0", "0"}) {
    if (document.hasSection(name)) return;
  }
  // A file that is there but cannot be read whole (past the size a
  // document may have) is not an empty project either.
  std::string bytes;
  if (!System::readFileBytes(document.getFileName(), bytes, System::IniFile::maxFileBytes())) {
    if (!System::File::exists(document.getFileName())) return;
  } else if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
    return;
  }
  throw System::makeException("Edit::Project::loadProjectFile", "invalid project file.",
                              System::toUtf8(document.getFileName()).c_str());
}

}  // namespace

// Group numbering.

std::int32_t GroupNumberMap::getNumber(const std::shared_ptr<Group>& group) {
  const auto [it, added] = numbers_.try_emplace(group.get(), next_);
  if (added) ++next_;
  return it->second;
}

const std::shared_ptr<Group>& GroupNumberMap::getGroup(std::int32_t number) {
  std::shared_ptr<Group>& group = groups_[number];
  if (!group) group = std::make_shared<Group>();
  return group;
}

// Objects.

void Object::saveObjectIniSection(System::File& file, std::int32_t sceneId, const std::string& section,
                                  const Object& object, GroupNumberMap& groups, const Object* focus) {
  writeSection(file, section);
  writeLine(file, "layer=%d", object.layer);
  if (sceneId != 0) writeLine(file, "scene=%d", sceneId);
  if (&object == focus) writeLine(file, "focus=1");
  object.saveFrameIniKey(file);
  object.saveFlagIniKeys(file);
  if (object.group) writeLine(file, "group=%d", groups.getNumber(object.group));
  object.saveEffectIniSections(file, section);
}

void Object::saveFrameIniKey(System::File& file) const {
  std::string line = "frame=" + std::to_string(start);
  for (const std::int32_t offset : boundaries) {
    line.push_back(',');
    line.append(std::to_string(static_cast<std::int64_t>(start) + offset));
  }
  line.push_back(',');
  line.append(std::to_string(end));
  line.append("\r\n");
  System::writeAll(file, line);
}

void Object::saveFlagIniKeys(System::File& file) const {
  if (!camera) writeLine(file, "camera=0");
  if (clipping) writeLine(file, "clipping=1");
}

void Object::saveEffectIniSections(System::File& file, const std::string& section) const {
  for (std::size_t k = 0; k < effects.size(); ++k) {
    writeSection(file, FileForm::indexedName(section, static_cast<std::int64_t>(k)));
    effects[k]->saveIniSectionParameter(file);
  }
}

void Object::loadFlagIniKeys(const System::IniFile::SectionRef& section) {
  camera = section.findValue("camera").toInt(1) != 0;
  clipping = section.findValue("clipping").toInt(0) != 0;
}

void Object::loadSectionFrames(const std::vector<std::int32_t>& frames, const char* place) {
  // Each frame must fall strictly inside a section as the sections stand
  // when it is added, which holds exactly when every frame lies strictly
  // between start and end and no two are equal; the frames are then added
  // in ascending order, so a long list costs no more than sorting it.
  std::vector<std::int32_t> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const bool valid =
      std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
      std::none_of(sorted.begin(), sorted.end(), [&](std::int32_t frame) { return !canCreateSectionAt(frame); });
  if (!valid) throw System::makeException(place, "invalid frame number list.");
  boundaries.reserve(boundaries.size() + sorted.size());
  for (const std::int32_t frame : sorted) insertSection(frame, nullptr);
}

void Object::loadEffectIniFile(const System::IniFile& document, const std::string& section) {
  FileForm::loadEffectSections(*this, document, section, nullptr, "Edit::Object::loadEffectIniFile");
}

// Layers.

std::int32_t LayerObjectManager::checkFileLayer(std::int32_t layer, const char* place) {
  if (layer < 0 || layer >= kFileLayerLimit) throw System::makeException(place, "invalid layer index.");
  return layer;
}

std::shared_ptr<Object> LayerObjectManager::createLoadedObject(const System::IniFile& document, std::int32_t layer,
                                                                std::int32_t start, std::int32_t end,
                                                                const std::function<void(Object&)>& fill) {
  const std::size_t layersBefore = layers.size();
  std::shared_ptr<Object> object = createEmptyObject(layer, start, end);
  try {
    FileForm::BuildBound::count(document,
                                FileForm::kObjectBytes + FileForm::kLayerBytes * (layers.size() - layersBefore));
    fill(*object);
  } catch (...) {
    getLayerObjectList(layer).removeObjectsIf([&](const std::shared_ptr<Object>& entry) { return entry == object; });
    object->layer = -1;
    object->resetGroup();
    throw;
  }
  return object;
}

std::vector<std::shared_ptr<Object>> LayerObjectManager::dropOverlappingObjects() {
  std::vector<std::shared_ptr<Object>> dropped;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    LayerObjectList& record = *layers[i];
    const auto index = static_cast<std::int32_t>(i);
    std::vector<std::shared_ptr<Object>> placed;
    for (const auto& object : record.objects) {
      if (object->layer == index) placed.push_back(object);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a->start < b->start; });
    std::int64_t reached = std::numeric_limits<std::int64_t>::min();
    for (const auto& object : placed) {
      if (object->start <= reached) {
        record.markRemoved(*object);
        object->layer = -1;
        object->resetGroup();
        dropped.push_back(object);
      } else {
        reached = object->end;
      }
    }
  }
  return dropped;
}

std::shared_ptr<Object> LayerObjectManager::loadObjectIniFile(const System::IniFile& document,
                                                               const std::string& section, GroupNumberMap& groups) {
  constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectIniFile";
  const System::IniFile::SectionRef values = document.getSection(section);
  const FileForm::ObjectPlace place = FileForm::readObjectPlace(values, kPlace);
  return createLoadedObject(document, place.layer, place.frames.front(), place.frames.back(), [&](Object& object) {
    object.loadFlagIniKeys(values);
    object.loadSectionFrames(place.boundaries(), kPlace);
    if (const std::int32_t number = values.findValue("group").toInt(0); number != 0) {
      object.joinGroup(groups.getGroup(number));
    }
    object.loadEffectIniFile(document, section);
  });
}

// Scenes.

void Scene::saveIniSection(System::File& file, std::int32_t sceneId) const {
  writeLine(file, "scene=%d", sceneId);
  if (!name.empty()) writeWide(file, "name", name);
  writeLine(file, "video.width=%d", width);
  writeLine(file, "video.height=%d", height);
  writeLine(file, "video.rate=%d", rate);
  writeLine(file, "video.scale=%d", scale);
  writeLine(file, "audio.rate=%d", audioRate);
  writeLine(file, "cursor.frame=%d", currentFrame);
  writeLine(file, "display.frame=%d", displayFrame);
  writeLine(file, "display.layer=%d", displayLayer);
  writeLine(file, "display.zoom=%d", zoom.value);
  writeLine(file, "display.order=%d", displayOrder);
  writeLine(file, "display.camera=%s", displayCamera.toString().c_str());
  writeWide(file, "display.grid.x", intListToString(gridX));
  writeWide(file, "display.grid.y", intListToString(gridY));
  writeLine(file, "display.grid.width=%d", gridWidth);
  writeLine(file, "display.grid.height=%d", gridHeight);
  writeFloat(file, "display.grid.step", gridStep);
  writeFloat(file, "display.grid.range", gridRange);
  writeFloat(file, "display.tempo.bpm", tempoBeatPerMinute);
  writeLine(file, "display.tempo.beat=%d", tempoBeatTime);
  writeFloat(file, "display.tempo.offset", tempoOffsetTime);
}

void Scene::loadIniSection(const System::IniFile::SectionRef& section) {
  const auto integer = [&](const char* key, std::int32_t defaultValue) {
    return section.findValue(key).toInt(defaultValue);
  };
  const auto real = [&](const char* key, float defaultValue) { return section.findValue(key).toFloat(defaultValue); };
  constexpr const char* kPlace = "Edit::Scene::loadIniSection";
  const auto required = [&](const char* key, std::int32_t maximum) {
    return FileForm::checkSceneValue(section, key, section.getValue(key).toInt(), maximum, kPlace);
  };
  const Setting::SettingService* settings = Setting::SettingService::Get();

  name = section.findValue("name").toString(std::wstring());
  if (name.empty()) name = getDefaultName(id);
  constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::max();
  width = required("video.width", FileForm::kMaxImageSide);
  height = required("video.height", FileForm::kMaxImageSide);
  rate = required("video.rate", kAny);
  scale = required("video.scale", kAny);
  audioRate = FileForm::checkSceneValue(section, "audio.rate", integer("audio.rate", 48000), kAny, kPlace);
  currentFrame = integer("cursor.frame", 0);
  displayFrame = integer("display.frame", 0);
  displayLayer = integer("display.layer", 0);
  zoom.set(integer("display.zoom", zoom.value));
  displayOrder = integer("display.order", id);
  displayCamera.fromString(section.findValue("display.camera").text);

  const auto gridList = [&](const char* key, const std::wstring* setting, std::vector<std::int32_t>& list) {
    const std::wstring text = section.findValue(key).toString(setting != nullptr ? *setting : intListToString(list));
    stringToIntList(text, list);
  };
  gridList("display.grid.x", settings != nullptr ? &settings->gridX : nullptr, gridX);
  gridList("display.grid.y", settings != nullptr ? &settings->gridY : nullptr, gridY);
  gridWidth = integer("display.grid.width", settings != nullptr ? settings->gridWidth : gridWidth);
  gridHeight = integer("display.grid.height", settings != nullptr ? settings->gridHeight : gridHeight);
  gridStep = real("display.grid.step", settings != nullptr ? settings->gridStep : gridStep);
  gridRange = real("display.grid.range", settings != nullptr ? settings->gridRange : gridRange);
  tempoBeatPerMinute =
      real("display.tempo.bpm", settings != nullptr ? settings->tempoBeatPerMinute : tempoBeatPerMinute);
  tempoBeatTime = integer("display.tempo.beat", settings != nullptr ? settings->tempoBeatTime : tempoBeatTime);
  tempoOffsetTime =
      real("display.tempo.offset", settings != nullptr ? settings->tempoOffsetTime : tempoOffsetTime);
}

// The project.

std::vector<std::shared_ptr<Scene>> Project::getSceneList() const {
  std::vector<std::shared_ptr<Scene>> list;
  list.reserve(scenes.size());
  for (const auto& entry : scenes) list.push_back(entry.second);
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a->displayOrder != b->displayOrder ? a->displayOrder < b->displayOrder : a->id < b->id;
  });
  return list;
}

void Project::clear() {
  for (const auto& entry : scenes) {
    entry.second->clearAll();
    forgetCached(entry.first);
  }
  scenes.clear();
  currentSceneId = 0;
  path.clear();
  suggestedPath.clear();
  unsavedWork = false;
  trustedCode.clear();
}

std::int32_t Project::getFreeSceneId() const {
  std::int32_t id = 1;
  while (scenes.count(id) != 0) ++id;
  return id;
}

void Project::deleteScene(std::int32_t id) {
  if (id == 0 || id == currentSceneId) return;
  const auto it = scenes.find(id);
  if (it == scenes.end()) return;
  it->second->clearAll();
  scenes.erase(it);
  forgetCached(id);
}

std::uint64_t Project::saveProjectFile(const std::wstring& filePath, bool unsaved) {
  System::Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", filePath.c_str());
  System::File file;
  file.openReplace(filePath);
  const std::uint64_t needed = writeProjectFile(file, unsaved);
  file.commit();
  return needed;
}

namespace {

// What reading the project back builds, as its reader counts it: a scene
// each, the layers up to the last one the file names, the objects.
std::uint64_t buildBytes(const std::vector<std::shared_ptr<Scene>>& scenes) {
  std::uint64_t bytes = 0;
  for (const auto& scene : scenes) {
    std::size_t highest = 0;
    for (std::size_t i = 0; i < scene->layers.size(); ++i) {
      const LayerObjectList& record = *scene->layers[i];
      if (!record.layer->isPlain()) highest = i;
      for (const auto& object : record.objects) {
        if (object->layer != static_cast<std::int32_t>(i)) continue;
        highest = i;
        bytes += FileForm::objectBytes(*object);
      }
    }
    bytes += FileForm::kSceneBytes + FileForm::kLayerBytes * highest;
  }
  return bytes;
}

}  // namespace

std::uint64_t Project::writeProjectFile(System::File& file, bool unsaved) const {
  const std::vector<std::shared_ptr<Scene>> list = getSceneList();
  System::IniFile::limitToReadableSize(file);
  // Hundreds of thousands of short lines: one call of the system each would
  // cost more than writing them.
  file.bufferWrites();
  writeSection(file, "project");
  System::IniFile::Save::writeKeyValue(file, "file", System::toStoredPath(path));
  writeLine(file, "display.scene=%d", currentSceneId);
  if (unsaved) writeLine(file, "%s=1", kUnsavedKey);

  GroupNumberMap groups;
  std::int64_t layerSection = 0;
  std::int64_t objectSection = 0;
  for (std::size_t n = 0; n < list.size(); ++n) {
    const Scene& scene = *list[n];
    writeSection(file, FileForm::indexedName("scene", static_cast<std::int64_t>(n)));
    scene.saveIniSection(file, scene.id);
    // Every record: settings of empty layers below the last object are kept
    // too, and a backup taken in the middle of an edit misses no object.
    for (std::int32_t i = 0; static_cast<std::size_t>(i) < scene.layers.size(); ++i) {
      const LayerObjectList& record = scene.getLayerObjectList(i);
      if (!record.layer->isPlain()) {
        writeSection(file, FileForm::indexedName("layer", layerSection++));
        record.layer->saveIniSection(file, scene.id, i);
      }
      for (const auto& object : record.objects) {
        if (object->layer != i) continue;
        Object::saveObjectIniSection(file, scene.id, std::to_string(objectSection++), *object, groups,
                                     scene.focusObject.get());
      }
    }
  }
  return FileForm::neededToOpen(file.textMeasure(), buildBytes(list));
}

bool Project::loadProjectFile(const std::wstring& filePath) {
  constexpr const char* kPlace = "Edit::Project::loadProjectFile";
  System::IniFile document;
  document.loadFile(filePath);
  // A refusal for the budget says what opening the file needs, as its
  // writer did, so that the user knows what to set.
  const auto refuse = [&](System::MemoryBudget::Need need) {
    need.bytes = std::max(need.bytes, System::MemoryBudget::getLimit() + 1);
    return System::MemoryBudget::makeRefusal(kPlace, (L"file=" + document.getFileName()).c_str(), need);
  };
  if (const std::optional<std::uint64_t> text = document.refusedForMemory()) {
    throw refuse(ProjectMeasure::ofFile(document.getFileName(), *text));
  }
  const FileForm::BuildBound bound(document, kPlace);
  try {
    return readDocument(document, bound);
  } catch (const std::exception&) {
    if (!bound.exceeded()) throw;
    // What was built goes before the rest is measured, so that measuring
    // takes no more than reading did.
    clear();
    throw refuse(ProjectMeasure::ofDocument(document));
  }
}

bool Project::readDocument(const System::IniFile& document, const FileForm::BuildBound& bound) {
  constexpr const char* kPlace = "Edit::Project::loadProjectFile";
  checkProjectSections(document);

  const System::IniFile::SectionRef project = document.getSection("project");
  path = project.findValue("file").toPath();
  System::FileName::expandVariable(path);
  currentSceneId = project.findValue("display.scene").toInt(0);
  unsavedWork = project.findValue(kUnsavedKey).toInt(0) != 0;

  // Scene ids below 0 stand for "no scene" elsewhere; a section naming one
  // is not read, and the read counts as partly failed.
  bool failed = false;
  const auto validScene = [&](const std::string& name, std::int32_t id) {
    if (id >= 0) return true;
    System::Log::warn(kPlace, "section [%s] names the scene id %d; it is not read", name.c_str(), id);
    failed = true;
    return false;
  };
  SceneLookup lookup(*this, document);
  for (std::int64_t n = 0;; ++n) {
    const std::string name = FileForm::indexedName("scene", n);
    if (!document.hasSection(name)) break;
    const System::IniFile::SectionRef section = document.getSection(name);
    const std::int32_t id = section.getValue("scene").toInt();
    if (!validScene(name, id)) continue;
    const std::shared_ptr<Scene> scene = lookup.get(id);
    scene->loadIniSection(section);
    lookup.note(*scene);
  }
  for (std::int64_t k = 0;; ++k) {
    const std::string name = FileForm::indexedName("layer", k);
    if (!document.hasSection(name)) break;
    const System::IniFile::SectionRef section = document.getSection(name);
    const std::int32_t id = section.findValue("scene").toInt(0);
    if (!validScene(name, id)) continue;
    const std::shared_ptr<Scene> scene = lookup.get(id);
    const std::int32_t index = LayerObjectManager::checkFileLayer(section.getValue("layer").toInt(), kPlace);
    const std::size_t layers = scene->layers.size();
    scene->extendLayer(index);
    FileForm::BuildBound::count(document, FileForm::kLayerBytes * (scene->layers.size() - layers));
    scene->getLayerObjectList(index).layer->loadIniSection(section);
  }

  GroupNumberMap groups;
  for (std::int64_t n = 0;; ++n) {
    const std::string name = std::to_string(n);
    if (!document.hasSection(name)) break;
    try {
      const System::IniFile::SectionRef section = document.getSection(name);
      const std::int32_t id = section.findValue("scene").toInt(0);
      if (!validScene(name, id)) continue;
      const std::shared_ptr<Scene> scene = lookup.get(id);
      std::shared_ptr<Object> object = scene->loadObjectIniFile(document, name, groups);
      if (section.findValue("focus").toInt(0) != 0) scene->focusObject = std::move(object);
    } catch (const std::exception&) {
      // The exception has logged itself; the object is dropped, unless
      // the whole file is too large to read.
      bound.check();
      failed = true;
    }
  }
  for (const auto& entry : scenes) {
    Scene& scene = *entry.second;
    if (!scene.dropOverlappingObjects().empty()) failed = true;
    if (scene.focusObject && scene.focusObject->layer == -1) scene.focusObject.reset();
    scene.updateLayers();
  }
  checkCurrentScene();
  if (failed) postError(L"一部のオブジェクトの読み込みに失敗しました");
  return !failed;
}

void Project::checkCurrentScene() {
  if (scenes.count(currentSceneId) != 0 || (scenes.empty() && currentSceneId == 0)) return;
  // A file without scenes shows a new scene 0; otherwise a scene it holds,
  // rather than a new empty one that was never part of the project.
  const std::int32_t shown = scenes.empty() || scenes.count(0) != 0 ? 0 : getSceneList().front()->id;
  System::Log::warn("Edit::Project::loadProjectFile", "the current scene %d is not in the file; scene %d is shown",
                    currentSceneId, shown);
  currentSceneId = shown;
}

void Project::updateEffectItemFilePath(const std::wstring& newPath) {
  constexpr const char* kTag = "Edit::Project::updateEffectItemFilePath";
  std::wstring oldFolder = FileForm::folderWithSeparator(path);
  std::wstring newFolder = FileForm::folderWithSeparator(newPath);
  System::FileName::expandVariable(oldFolder);
  System::FileName::expandVariable(newFolder);
  if (oldFolder.empty()) return;

  const auto underOldFolder = [&](const std::wstring& itemPath) {
    if (itemPath.size() < oldFolder.size()) return false;
    for (std::size_t i = 0; i < oldFolder.size(); ++i) {
      const auto fold = [](wchar_t c) {
        return System::FileName::isSeparator(c) ? L'/' : (c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
      };
      if (fold(itemPath[i]) != fold(oldFolder[i])) return false;
    }
    return true;
  };

  bool asked = false;
  for (const auto& entry : scenes) {
    const Scene& scene = *entry.second;
    for (std::int32_t i = 0; i <= scene.lastLayer; ++i) {
      for (const auto& object : scene.getLayerObjectList(i).objects) {
        if (object->layer != i) continue;
        for (const auto& effect : object->effects) {
          for (Effect::EffectItem* item : effect->items) {
            const std::wstring* itemPath = item->getFilePath();
            if (itemPath == nullptr || !underOldFolder(*itemPath) || System::File::isFile(*itemPath)) continue;
            if (!asked) {
              asked = true;
              if (!showConfirm(L"プロジェクトファイルのパスが変更されています。\n\n以前のプロジェクトパスの配下の指定ファイルが存在しない場合は\n現在のプロジェクトパスの配下に変更しますか？")) {
                return;
              }
            }
            // Only the leading folder, which was matched without case.
            const std::wstring rebased = newFolder + itemPath->substr(oldFolder.size());
            System::Log::infoW(kTag, L"update file path [%s] -> [%s]", itemPath->c_str(), rebased.c_str());
            item->setFilePath(rebased);
          }
        }
      }
    }
  }
}

}  // namespace Edit
