// Scene operations of the edit service, the scene menu and the scene
// tooltip.
#include <algorithm>

#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "edit/project_dialogs.h"
#include "system/log.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Edit {

namespace {

bool holdsObjects(const Scene& scene) {
  return std::any_of(scene.layers.begin(), scene.layers.end(),
                     [](const std::unique_ptr<LayerObjectList>& record) { return !record->objects.empty(); });
}

bool isValidSetting(const SceneSetting& setting) {
  return setting.width > 0 && setting.height > 0 && setting.rate > 0 && setting.scale > 0 && setting.audioRate > 0;
}

void applySetting(Scene& scene, const SceneSetting& setting) {
  scene.name = setting.name;
  scene.width = setting.width;
  scene.height = setting.height;
  scene.rate = setting.rate;
  scene.scale = setting.scale;
  scene.audioRate = setting.audioRate;
}

}  // namespace

bool isSceneChoice(const std::shared_ptr<Scene>& scene) {
  const EditService* service = EditService::Get();
  return scene && scene->id != 0 && (service == nullptr || scene->id != service->project.currentSceneId);
}

void EditService::updateScene(std::int32_t id) {
  UpdateSection section = beginUpdate();
  enterScene(section, id);
}

void EditService::renameScene(std::int32_t id) {
  const std::shared_ptr<Scene> scene = project.getScene(id);
  if (!scene) return;
  const auto name = commandUi().inputString(L"シーン名を変更", scene->name);
  if (!name) return;
  UpdateSection section = beginUpdate();
  section.sceneListeners = true;
  section.sceneId = project.currentSceneId;
  scene->name = *name;
  section.markModified();
  System::Log::infoW("Edit::EditService::renameScene", L"update scene name [%s](%d)", scene->name.c_str(), id);
}

void EditService::settingScene(std::int32_t id) {
  const std::shared_ptr<Scene> scene = project.getScene(id);
  if (!scene) return;
  SceneSetting setting{scene->name, scene->width, scene->height, scene->rate, scene->scale, scene->audioRate};
  if (!commandUi().editSceneSetting(L"シーンの設定", setting, true) || !isValidSetting(setting)) return;
  UpdateSection section = beginUpdate();
  section.sceneListeners = true;
  section.sceneId = project.currentSceneId;
  applySetting(*scene, setting);
  section.markModified();
  System::Log::infoW("Edit::EditService::settingScene", L"update scene setting [%s](%d)", scene->name.c_str(), id);
}

bool EditService::createSceneLikeCurrent() {
  const Scene& current = *currentScene_;
  return createScene(Scene::getDefaultName(project.getFreeSceneId()), current.width, current.height, current.rate,
                     current.scale, current.audioRate);
}

bool EditService::createScene(const std::wstring& name, std::int32_t width, std::int32_t height, std::int32_t rate,
                              std::int32_t scale, std::int32_t audioRate) {
  SceneSetting setting{name, width, height, rate, scale, audioRate};
  if (!commandUi().editSceneSetting(L"シーンを作成", setting, true) || !isValidSetting(setting)) return false;
  const std::int32_t id = project.getFreeSceneId();
  UpdateSection section = beginUpdate();
  section.sceneListeners = true;
  section.sceneId = id;
  selectScene(id);
  applySetting(*currentScene_, setting);
  section.markModified();
  System::Log::infoW("Edit::EditService::createScene", L"set current scene (create) [%s](%d)",
                     currentScene_->name.c_str(), id);
  return true;
}

void EditService::duplicateScene(std::int32_t id) {
  const std::shared_ptr<Scene> source = project.getScene(id);
  if (!source) return;
  const auto name = commandUi().inputString(L"シーンを複製", L"");
  if (!name) return;
  UpdateSection section = beginUpdate();
  section.sceneListeners = true;
  section.sceneId = project.currentSceneId;
  const std::shared_ptr<Scene> copy = project.getOrCreateScene(project.getFreeSceneId());
  const std::int32_t behind = copy->displayOrder;
  const std::int32_t after = source->displayOrder + 1;
  // The copy stands right after the source; the scenes behind it move one
  // place down.
  for (const auto& [sceneId, scene] : project.scenes) {
    const std::int32_t order = scene->displayOrder;
    if (order >= after) ++scene->displayOrder;
    if (order >= behind) --scene->displayOrder;
  }
  copy->displayOrder = after;
  copy->name = *name;
  copy->copyFrom(*source);
  section.markModified();
  System::Log::infoW("Edit::EditService::duplicateScene", L"duplicate scene [%s]", copy->name.c_str());
}

void EditService::deleteScene(std::int32_t id) {
  if (id == 0) return;
  const std::shared_ptr<Scene> scene = project.getScene(id);
  if (!scene) return;
  // The scene that would lose its objects decides whether to ask.
  if (holdsObjects(*scene)) {
    const wchar_t* text = id == project.currentSceneId ? L"現在のシーンを削除しますか？" : L"シーンを削除しますか？";
    if (!showConfirm(text)) return;
  }
  System::Log::info("Edit::EditService::deleteScene", "delete scene (%d)", id);
  UpdateSection section = beginUpdate();
  section.sceneListeners = true;
  if (id == project.currentSceneId) {
    enterScene(section, 0);
  } else {
    section.sceneId = project.currentSceneId;
  }
  project.deleteScene(id);
  section.markModified();
}

// Menu and tooltip.

void Scene::insertSceneMenu(const std::shared_ptr<Scene>& scene, CommandMenu& menu) {
  const std::int32_t id = scene->id;
  const auto service = [] { return EditService::Get(); };
  menu.insertItem(
      L"シーンを新規作成", [service] { service()->createSceneLikeCurrent(); }, true);
  menu.insertItem(
      L"シーンを削除", [service, id] { service()->deleteScene(id); }, id != 0);
  menu.insertItem(
      L"シーンを複製", [service, id] { service()->duplicateScene(id); }, id != 0);
  menu.insertSeparator();
  menu.insertItem(
      L"シーン名を変更", [service, id] { service()->renameScene(id); }, true);
  menu.insertItem(
      L"シーンの設定", [service, id] { service()->settingScene(id); }, true);
}

std::wstring Scene::getSceneInfo() const {
  const double seconds = rate > 0 ? (static_cast<double>(lastFrame) + 1) * scale / rate : 0.0;
  wchar_t time[System::kTimeBufferSize];
  System::formatTime(time, seconds);
  const double frameRate = commandUi().frameRateToValue(rate, scale);
  return System::format(L"%s\nTotalTime: %s\n", name.c_str(), time) +
         System::format(L"Video: %d x %d / %sfps\n", width, height, System::toWide(System::formatDecimal(frameRate)).c_str()) +
         System::format(L"Audio: %skhz\n", System::toWide(System::formatDecimal(audioRate / 1000.0)).c_str());
}

void Scene::showSceneInfo() const { commandUi().showToolTipAtCursor(getSceneInfo()); }

}  // namespace Edit
