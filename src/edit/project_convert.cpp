#include "edit/project_convert.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "edit/edit_service.h"
#include "edit/file_form.h"
#include "edit/project_dialogs.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/exception.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "system/text.h"

namespace Edit {

namespace {

constexpr std::array<std::wstring_view, 3> kScriptKinds = {L"アニメーション効果", L"カスタムオブジェクト", L"カメラ効果"};

// The "OldScript." tables of effect.conf; an empty section without them.
System::IniFile::SectionRef oldScriptTable(const std::string& name) {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) return {};
  return settings->effectConf.getSection("OldScript." + name);
}

// A value counted from 1 in the file, counted from 0.
std::int32_t fromOneBased(const System::IniFile::SectionRef& section, const char* key, const char* place,
                          const char* message) {
  const std::int64_t value = static_cast<std::int64_t>(section.getValue(key).toInt()) - 1;
  if (value < std::numeric_limits<std::int32_t>::min()) throw System::makeException(place, message);
  return static_cast<std::int32_t>(value);
}

}  // namespace

void Scene::loadMtoSection(const System::IniFile::SectionRef& section, const std::wstring& sceneName) {
  constexpr const char* kPlace = "Edit::Scene::loadMtoSection";
  constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::max();
  const auto required = [&](const char* key, std::int32_t maximum) {
    return FileForm::checkSceneValue(section, key, section.getValue(key).toInt(), maximum, kPlace);
  };
  name = sceneName.empty() ? getDefaultName(id) : sceneName;
  width = required("width", FileForm::kMaxImageSide);
  height = required("height", FileForm::kMaxImageSide);
  rate = required("rate", kAny);
  scale = required("scale", kAny);
  audioRate = FileForm::checkSceneValue(section, "audio_rate", section.findValue("audio_rate").toInt(48000), kAny,
                                        kPlace);
}

std::shared_ptr<Object> LayerObjectManager::loadObjectMtoFile(const System::IniFile& document,
                                                               const std::string& section, GroupNumberMap& groups) {
  constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectMtoFile";
  constexpr const char* kInvalid = "invalid frame number list.";
  const System::IniFile::SectionRef values = document.getSection(section);
  const std::int32_t layer = fromOneBased(values, "layer", kPlace, "invalid layer index.");
  const std::int32_t start = fromOneBased(values, "start", kPlace, kInvalid);
  const std::int32_t end = fromOneBased(values, "end", kPlace, kInvalid);
  // Frame 1 of the file is the timeline's first; an object before it would
  // be saved where the project reader refuses it.
  if (start < 0 || end < start) throw System::makeException(kPlace, kInvalid);
  return createLoadedObject(document, checkFileLayer(layer, kPlace), start, end, [&](Object& object) {
    if (const std::int32_t number = values.findValue("group").toInt(0); number != 0) {
      object.joinGroup(groups.getGroup(number));
    }
    object.loadEffectMtoFile(document, section);
  });
}

void Object::loadEffectMtoFile(const System::IniFile& document, const std::string& section) {
  constexpr const char* kPlace = "Edit::Object::loadEffectMtoFile";
  const System::IniFile::SectionRef values = document.getSection(section);
  camera = values.findValue("camera").toInt(1) != 0;
  const bool overlay = values.findValue("overlay").toInt(0) != 0;
  const auto points = [&] { return static_cast<std::int32_t>(boundaries.size()) + 1; };
  FileForm::EffectMaker maker(*this, document);
  std::int64_t k = 0;
  for (;; ++k) {
    const std::string name = FileForm::indexedName(section, k);
    if (!document.hasSection(name)) break;
    const System::IniFile::SectionRef effectSection = document.getSection(name);
    Effect::EffectDefine& define = getRegistry().findEffectOrOldName(ProjectConvert::getEffectName(effectSection));
    if (k == 0 && !overlay && define.getKind() == Effect::kFilter && define.getMediaType() != Effect::kCameraLight) {
      throw System::makeException(kPlace, "filter object not support");
    }
    Effect::EffectBase& effect = maker.make(define);
    effect.loadMtoSectionParameter(effectSection);
    maker.settle(effect);
    setSectionNum(effect, points());
  }
  if (k == 0) throw System::makeException(kPlace, "no effect defined.");
  maker.finish();
  for (const auto& effect : effects) setSectionNum(*effect, points());
}

namespace ProjectConvert {

std::wstring getEffectName(const System::IniFile::SectionRef& section) {
  const std::wstring name = section.getValue("_name").toString();
  if (std::find(kScriptKinds.begin(), kScriptKinds.end(), name) == kScriptKinds.end()) return name;
  std::wstring script = section.findValue("name").toString(std::wstring());
  if (!script.empty()) return script;
  const std::string type = std::to_string(section.getValue("type").toInt());
  return oldScriptTable(System::toUtf8(name)).getValue(type).toString();
}

std::string convertTrackValue(const std::string& legacy) {
  const std::vector<std::string> pieces = System::split(legacy, ',');
  if (pieces.size() < 3) return legacy;
  const std::string& third = pieces[2];

  std::size_t from = third.find_first_not_of(' ');
  if (from == std::string::npos) from = third.size();
  std::size_t to = from;
  while (to < third.size() && third[to] != '@' && static_cast<unsigned char>(third[to]) >= 32) ++to;
  std::string token = third.substr(from, to - from);
  System::trim(token);
  int mode = 0;
  try {
    mode = std::stoi(token);
  } catch (const std::out_of_range&) {
    throw std::out_of_range("stoi argument out of range");
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument("invalid stoi argument");
  }

  const int index = mode & 15;
  const System::IniFile::SectionRef table = oldScriptTable("trackmode");
  std::string movement;
  if (const System::IniFile::VALUE* named = table.find(std::to_string(index))) {
    movement = named->text;
  } else if (const std::size_t at = third.find('@'); at != std::string::npos) {
    movement = third.substr(at + 1);
  }
  int flags = 0;
  if ((mode & 0x40) != 0) flags += 1;
  if ((mode & 0x20) != 0) flags += 2;
  if (index == table.findValue("SingleSection").toInt(-1)) flags += 4;

  std::string result = pieces[0] + "," + pieces[1] + "," + movement + "," + std::to_string(flags);
  if (pieces.size() >= 4) result += "|" + pieces[3];
  return result;
}

void loadSceneFromMto(Scene& scene, const std::wstring& path) {
  constexpr const char* kPlace = "Edit::ProjectConvert::loadSceneFromMto";
  System::IniFile document;
  document.loadFile(path, false, true);
  FileForm::BuildBound bound(document, kPlace);
  if (!document.hasSection("montax")) {
    throw System::makeException(kPlace, "montax section not found");
  }
  std::wstring file = path;
  System::FileName::expandVariable(file);
  scene.loadMtoSection(document.getSection("montax"), System::FileName::getBaseName(file));

  GroupNumberMap groups;
  std::shared_ptr<Object> previous;
  bool failed = false;
  for (std::int64_t n = 0;; ++n) {
    const std::string name = std::to_string(n);
    if (!document.hasSection(name)) break;
    try {
      const bool chained = document.getSection(name).findValue("chain").toInt(0) != 0;
      std::shared_ptr<Object> object = scene.loadObjectMtoFile(document, name, groups);
      if (chained && previous && object->joinObject(*previous)) {
        // The earlier object now covers this one, which leaves the timeline.
        scene.unplaceObject(*object);
        object->resetGroup();
      } else {
        previous = std::move(object);
      }
    } catch (const std::exception&) {
      // The exception has logged itself; the object is dropped, unless
      // the whole file is too large to read.
      bound.check();
      failed = true;
    }
  }
  if (!scene.dropOverlappingObjects().empty()) failed = true;
  scene.updateLayers();
  if (failed) postError(L"一部のオブジェクトの読み込みに失敗しました");
}

}  // namespace ProjectConvert

bool EditService::createSceneFromMto(const std::wstring& path) {
  std::shared_ptr<Scene> scene;
  {
    UpdateSection section = beginUpdate();
    const std::int32_t id = project.getFreeSceneId();
    scene = project.getOrCreateScene(id);
    try {
      ProjectConvert::loadSceneFromMto(*scene, path);
      section.markModified();
      enterScene(section, id);
    } catch (const std::exception& e) {
      project.deleteScene(id);
      postError(L"シーンの読み込みに失敗しました", path, e);
      return false;
    }
  }
  EnteredCode entered;
  addEntered(entered, *scene);
  confirmEnteredCode(path, entered, false);
  return true;
}

}  // namespace Edit
