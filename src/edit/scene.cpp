#include "edit/scene.h"

#include <algorithm>

#include "edit/neighbours.h"
#include "edit/object_list.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Edit {

namespace {

std::wstring translateName(const wchar_t* word) { return Translate::translate(Translate::Table::Name, word); }

}  // namespace

void stringToIntList(const std::wstring& text, std::vector<std::int32_t>& list) {
  list.clear();
  for (const std::string& piece : System::split(System::toUtf8(text), ',')) {
    int value = 0;
    if (!System::parseLeadingInt(piece, value)) break;
    list.push_back(value);
  }
}

std::wstring intListToString(const std::vector<std::int32_t>& list) {
  std::wstring text;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) text.push_back(L',');
    text += std::to_wstring(list[i]);
  }
  return text;
}

// Display camera.

std::string SceneDisplayCamera::toString() const {
  if (eye[0] == 0 && eye[1] == 0 && eye[2] == -1024 && target[0] == 0 && target[1] == 0 && target[2] == 0) return {};
  return System::format("%f,%f,%f,%f,%f,%f", eye[0], eye[1], eye[2], target[0], target[1], target[2]);
}

void SceneDisplayCamera::fromString(const std::string& text) {
  const std::vector<std::string> pieces = System::split(text, ',');
  if (pieces.size() != 6) return;
  float values[6];
  for (std::size_t i = 0; i < 6; ++i) {
    if (!System::parseLeadingFloat(pieces[i], values[i])) return;
  }
  std::copy(values, values + 3, eye);
  std::copy(values + 3, values + 6, target);
}

// Zoom.

FrameZoom::StepTest FrameZoom::getStepTest() { return neighbours().isZoomStep; }

std::int32_t FrameZoom::stepIndex(std::int32_t value) {
  const auto found = std::find(kSteps.begin(), kSteps.end(), value);
  return found == kSteps.end() ? -1 : static_cast<std::int32_t>(found - kSteps.begin());
}

FrameZoom FrameZoom::getSteppedZoom(std::int32_t steps) const {
  const std::int32_t last = static_cast<std::int32_t>(kSteps.size()) - 1;
  const std::int32_t index = std::clamp(stepIndex(value) + steps, 0, last);
  FrameZoom stepped;
  stepped.isStep = &isTableStep;
  stepped.set(kSteps[static_cast<std::size_t>(index)]);
  return stepped;
}

// Selection.

void SelectObjectList::clear() {
  lastAlreadySelected = nullptr;
  controlSelected = false;
  maxLayer = 0;
  for (const auto& object : objects) object->selected = false;
  objects.clear();
}

bool SelectObjectList::remove(const Object* object) {
  const auto it = std::find_if(objects.begin(), objects.end(),
                               [object](const std::shared_ptr<Object>& selected) { return selected.get() == object; });
  if (it == objects.end()) return false;
  (*it)->selected = 0;
  if (lastAlreadySelected == object) lastAlreadySelected = nullptr;
  objects.erase(it);
  return true;
}

bool SelectObjectList::contains(const Object* object) const {
  return std::any_of(objects.begin(), objects.end(),
                     [object](const std::shared_ptr<Object>& selected) { return selected.get() == object; });
}

void SelectObjectList::add(const std::shared_ptr<Object>& object, const Scene& scene) {
  if (contains(object.get())) {
    lastAlreadySelected = object.get();
    return;
  }
  if (scene.getLayerObjectList(object->layer).layer->lock) return;
  if (object->control) controlSelected = true;
  maxLayer = std::max(maxLayer, object->layer);
  lastAlreadySelected = nullptr;
  object->selected = true;
  objects.push_back(object);
}

bool SelectObjectList::addGroup(const std::shared_ptr<Object>& object, Scene& scene) {
  if (contains(object.get())) return false;
  if (!object->group) {
    add(object, scene);
    return true;
  }
  for (const auto& member : Group::getObjectList(object->group, scene)) add(member, scene);
  return true;
}

// Scenes.

std::wstring Scene::getDefaultName(std::int32_t id) {
  if (id == 0) return translateName(L"Root");
  return translateName(L"Scene") + std::to_wstring(id);
}

Scene::Scene(std::int32_t id, std::int32_t displayOrder) : name(getDefaultName(id)), displayOrder(displayOrder) {
  this->id = id;
  rate = 30;
  scale = 1;
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) return;
  rate = settings->projectVideoRate;
  scale = settings->projectVideoScale;
  width = settings->projectWidth;
  height = settings->projectHeight;
  audioRate = settings->projectAudioRate;
  stringToIntList(settings->gridX, gridX);
  stringToIntList(settings->gridY, gridY);
  gridWidth = settings->gridWidth;
  gridHeight = settings->gridHeight;
  gridStep = settings->gridStep;
  gridRange = settings->gridRange;
  tempoBeatPerMinute = settings->tempoBeatPerMinute;
  tempoBeatTime = settings->tempoBeatTime;
  tempoOffsetTime = settings->tempoOffsetTime;
}

void Scene::copyFrom(const Scene& source) {
  rate = source.rate;
  scale = source.scale;
  width = source.width;
  height = source.height;
  audioRate = source.audioRate;
  currentFrame = source.currentFrame;
  playing = source.playing.load();
  playingFrame = source.playingFrame.load();
  selectStartFrame = source.selectStartFrame;
  selectEndFrame = source.selectEndFrame;
  rangeAnchorFrame = source.rangeAnchorFrame;
  tempoBeatPerMinute = source.tempoBeatPerMinute;
  tempoBeatTime = source.tempoBeatTime;
  tempoOffsetTime = source.tempoOffsetTime;
  gridX = source.gridX;
  gridY = source.gridY;
  gridWidth = source.gridWidth;
  gridHeight = source.gridHeight;
  gridStep = source.gridStep;
  gridRange = source.gridRange;
  displayCamera = source.displayCamera;
  displayFrame = source.displayFrame;
  visibleFrameCount = source.visibleFrameCount;
  displayLayer = source.displayLayer;
  zoom = source.zoom;
  // The copies are new objects: nothing of the source is focused or
  // selected here.
  focusObject.reset();
  selection.clear();

  clearAll();
  // Layer names, lock and hide belong to the copy too, also those of empty
  // layers; the copy gets records of its own.
  for (std::size_t i = 0; i < source.layers.size(); ++i) {
    const Layer& settings = *source.layers[i]->layer;
    if (settings.isPlain()) continue;
    const auto index = static_cast<std::int32_t>(i);
    extendLayer(index);
    Layer& copy = *layers[i]->layer;
    copy.name = settings.name;
    copy.lock = settings.lock;
    copy.hide = settings.hide;
  }
  GroupNumberMap groups;
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(source.lastLayer, 0)) + 1,
                                           source.layers.size());
  for (std::size_t i = 0; i < count; ++i) {
    for (const auto& object : source.layers[i]->objects) {
      // Entries of objects already taken elsewhere are not this layer's.
      if (object->layer != static_cast<std::int32_t>(i)) continue;
      const std::shared_ptr<Object> copy = createEmptyObject(object->layer, object->start, object->end);
      object->copyTo(*copy);
      copy->selected = false;
      if (object->group) copy->joinGroup(regroup(groups, object->group));
    }
  }
  updateLayers();
}

std::vector<std::shared_ptr<Object>> Scene::getTargetObjects() const {
  std::vector<std::shared_ptr<Object>> targets;
  if (!selection.objects.empty()) {
    // An undo may have taken a selected object off its layer.
    for (const auto& object : selection.objects) {
      if (object->layer != -1) targets.push_back(object);
    }
  } else if (focusObject && focusObject->layer != -1) {
    targets.push_back(focusObject);
  }
  return targets;
}

bool Scene::anyOfTargetObject(const std::function<bool(const Object&)>& predicate) const {
  const auto targets = getTargetObjects();
  return std::any_of(targets.begin(), targets.end(),
                     [&](const std::shared_ptr<Object>& object) { return predicate(*object); });
}

// Project.

std::shared_ptr<Scene> Project::getScene(std::int32_t id) const {
  const auto it = scenes.find(id);
  return it != scenes.end() ? it->second : nullptr;
}

std::shared_ptr<Scene> Project::getOrCreateScene(std::int32_t id) {
  if (auto scene = getScene(id)) return scene;
  std::int32_t order = 0;
  if (!scenes.empty()) {
    order = std::max_element(scenes.begin(), scenes.end(), [](const auto& a, const auto& b) {
              return a.second->displayOrder < b.second->displayOrder;
            })->second->displayOrder + 1;
  }
  auto scene = std::make_shared<Scene>(id, order);
  scenes.emplace(id, scene);
  return scene;
}

}  // namespace Edit
