#include "edit/alias_file.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <vector>

#include "edit/edit_service.h"
#include "edit/file_form.h"
#include "edit/neighbours.h"
#include "edit/object_list.h"
#include "edit/project_dialogs.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace Edit {

namespace {

constexpr const char* kObjectSection = "Object";

bool isEffectAlias(const std::wstring& path) { return System::FileName::getExtension(path) == L"effect"; }

// A frame computed from file values, or "invalid frame number list." when
// it leaves the 32-bit range.
std::int32_t toFrame(std::int64_t frame, const char* place) {
  if (frame < std::numeric_limits<std::int32_t>::min() || frame > std::numeric_limits<std::int32_t>::max()) {
    throw System::makeException(place, "invalid frame number list.");
  }
  return static_cast<std::int32_t>(frame);
}

// True when two objects of the list would share frames on one layer (a
// broken file): placing keeps the objects' distances, so they would
// overlap on the timeline too.
bool overlapsWithin(const ObjectList& list) {
  struct Span {
    std::int32_t layer, start, end;
  };
  std::vector<Span> spans;
  for (const auto& object : list.objects) spans.push_back({object->layer, object->start, object->end});
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.layer != b.layer ? a.layer < b.layer : a.start < b.start; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].layer == spans[i - 1].layer && spans[i].start <= spans[i - 1].end) return true;
  }
  return false;
}

}  // namespace

// Reading.

namespace {

// The first gap on the layer at or after start that the range fits into,
// cut short before the next object.
void fitIntoGap(const LayerObjectList& record, std::int32_t layer, std::int32_t& start, std::int32_t& end,
                const char* place) {
  std::int64_t from = start;
  std::int64_t to = end;
  for (auto it = record.lowerBoundByEnd(start); it != record.objects.end(); ++it) {
    const Object& other = **it;
    if (other.layer != layer || other.end < from) continue;
    if (from < other.start) {
      if (to >= other.start) to = static_cast<std::int64_t>(other.start) - 1;
      break;
    }
    to += static_cast<std::int64_t>(other.end) - from + 1;
    from = static_cast<std::int64_t>(other.end) + 1;
  }
  if (to < from) throw System::makeException(place, "invalid frame number list.");
  start = toFrame(from, place);
  end = toFrame(to, place);
}

}  // namespace

std::shared_ptr<Object> LayerObjectManager::loadObjectAliasFile(const System::IniFile& document, std::int32_t layer,
                                                                 std::int32_t start, std::int32_t end) {
  constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectAliasFile";
  if (!document.hasSection(kObjectSection)) throw System::makeException(kPlace, "no object section.");
  const System::IniFile::SectionRef values = document.getSection(kObjectSection);
  std::vector<std::int32_t> frames;
  if (const auto* frame = values.find("frame"); frame != nullptr && !frame->text.empty()) {
    for (const auto& piece : frame->split(',')) frames.push_back(piece.toInt());
  }
  if (frames.size() >= 2) {
    end = toFrame(std::max<std::int64_t>(static_cast<std::int64_t>(start) + frames.back() - frames.front(),
                                         static_cast<std::int64_t>(start) + 1),
                  kPlace);
  }
  extendLayer(checkFileLayer(layer, kPlace));
  fitIntoGap(getLayerObjectList(layer), layer, start, end, kPlace);
  return createLoadedObject(document, layer, start, end, [&](Object& object) {
    object.loadFlagIniKeys(values);
    std::vector<std::int32_t> boundaries;
    for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
      boundaries.push_back(toFrame(static_cast<std::int64_t>(frames[i]) + start - frames.front(), kPlace));
    }
    object.loadSectionFrames(boundaries, kPlace);
    object.loadEffectIniFile(document, kObjectSection);
  });
}

std::shared_ptr<Object> LayerObjectManager::loadObjectAliasFileEffect(const System::IniFile& document,
                                                                       std::int32_t layer, std::int32_t start,
                                                                       std::int32_t end) {
  constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectAliasFileEffect";
  extendLayer(checkFileLayer(layer, kPlace));
  fitIntoGap(getLayerObjectList(layer), layer, start, end, kPlace);
  return createLoadedObject(document, layer, start, end,
                            [&](Object& object) { object.loadEffectAliasFile(document, nullptr); });
}

void LayerObjectManager::pushObjectAliasFileToObjectList(const System::IniFile& document, const std::string& section,
                                                         GroupNumberMap& groups, ObjectList& list) {
  constexpr const char* kPlace = "Edit::LayerObjectManager::pushObjectAliasFileToObjectList";
  const System::IniFile::SectionRef values = document.getSection(section);
  const std::int32_t layer = checkFileLayer(values.getValue("layer").toInt(), kPlace);
  const std::vector<std::int32_t> frames = FileForm::readFrameList(values.findValue("frame"), kPlace);
  auto object = std::make_shared<Object>(frames.front(), frames.back(), layer);
  object->loadFlagIniKeys(values);
  object->loadSectionFrames(std::vector<std::int32_t>(frames.begin() + 1, frames.end() - 1), kPlace);
  // Copies in a list carry their group only as a pointer; placing them
  // makes the groups anew.
  if (const std::int32_t number = values.findValue("group").toInt(0); number != 0) object->group = groups.getGroup(number);
  object->loadEffectIniFile(document, section);
  list.objects.push_back(std::move(object));
}

void Object::loadEffectAliasFile(const System::IniFile& document, const Effect::EffectBase* anchor) {
  FileForm::loadEffectSections(*this, document, "Effect", anchor, "Edit::Object::loadEffectAliasFile");
}

// The commands.

namespace EditCommand {

void loadObjectAlias(const std::wstring& path, std::int32_t layer, std::int32_t frame) {
  System::Log::infoW("Edit::EditCommand::loadObjectAlias", L"load object [%s] layer=%d frame=%d", path.c_str(), layer,
                     frame);
  EditService* edit = EditService::Get();
  if (edit == nullptr) return;
  std::vector<std::shared_ptr<Object>> placed;
  try {
    System::IniFile document;
    document.loadFile(path);
    FileForm::BuildBound bound(document, "Edit::EditCommand::loadObjectAlias");
    if (isEffectAlias(path) || document.hasSection(kObjectSection)) {
      UpdateSection section = edit->beginUpdate();
      section.recordUndo();
      section.layersChanged = true;
      section.timeWindow = true;
      section.objectListeners = true;
      Scene& scene = section.getScene();
      const std::int32_t length = 800000 / std::max(scene.zoom.value, 1);
      const std::int32_t end = toFrame(static_cast<std::int64_t>(frame) + length, "Edit::EditCommand::loadObjectAlias");
      std::shared_ptr<Object> object = isEffectAlias(path) ? scene.loadObjectAliasFileEffect(document, layer, frame, end)
                                                           : scene.loadObjectAliasFile(document, layer, frame, end);
      if (Undo::UndoService* undo = edit->undoService) undo->pushObjectUndoCreate(object);
      placed.push_back(object);
      if (scene.focusObject != object) {
        scene.focusObject = std::move(object);
        section.focusListeners = true;
      }
    } else {
      GroupNumberMap groups;
      ObjectList list;
      for (std::int64_t n = 0;; ++n) {
        const std::string name = std::to_string(n);
        if (!document.hasSection(name)) break;
        FileForm::BuildBound::count(document, FileForm::kObjectBytes);
        LayerObjectManager::pushObjectAliasFileToObjectList(document, name, groups, list);
      }
      if (overlapsWithin(list)) {
        throw System::makeException("Edit::EditCommand::loadObjectAlias", "invalid frame number list.");
      }
      if (!list.empty()) placed = ObjectList::placeAtFreeFrame(list, layer, frame, true);
    }
  } catch (const std::exception& e) {
    postError(L"エイリアスの読み込みに失敗しました", path, e);
    return;
  }
  EnteredCode entered;
  addEntered(entered, *edit->getCurrentScene(), placed);
  edit->confirmEnteredCode(path, entered, false);
}

void loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path, Effect::EffectBase* anchor,
                     bool replace) {
  EditService* edit = EditService::Get();
  if (edit == nullptr || !object) return;
  System::Log::infoW("Edit::EditCommand::loadEffectAlias", L"load effect [%s] layer=%d frame=%d", path.c_str(),
                     object->layer, object->start);
  EnteredCode entered;
  try {
    System::IniFile document;
    document.loadFile(path);
    const FileForm::BuildBound bound(document, "Edit::EditCommand::loadEffectAlias");
    UpdateSection section = edit->beginUpdate();
    section.recordUndo();
    section.target = object;
    section.settingsRebuild = true;
    section.timeWindow = true;
    section.colorWindow = true;
    section.textWindow = true;
    section.objectListeners = true;
    if (Undo::UndoService* undo = edit->undoService) undo->pushObjectUndoEffect(object);
    const EffectManager::EffectList before = object->effects;
    object->loadEffectAliasFile(document, anchor);
    if (replace && anchor != nullptr) object->removeEffect(anchor);
    object->normalizeEffectList();
    for (const auto& effect : object->effects) {
      if (std::find(before.begin(), before.end(), effect) == before.end())
        entered.push_back({&section.getScene(), object, effect});
    }
  } catch (const std::exception& e) {
    postError(L"エイリアスの読み込みに失敗しました", path, e);
    return;
  }
  edit->confirmEnteredCode(path, entered, false);
}

namespace {

// The name and label the alias dialog showed last.
std::wstring g_lastName;
std::wstring g_lastLabel;

// writeBody answers what reading the body back builds (FileForm's measure).
void saveAlias(const std::wstring& subject, const wchar_t* extension,
               const std::function<std::uint64_t(System::File&)>& writeBody) {
  ProjectDialogs* dialogs = neighbours().dialogs;
  if (dialogs == nullptr) return;
  Effect::EffectService* registry = Effect::EffectService::Get();
  const std::vector<std::wstring> labels = registry != nullptr ? registry->getLabelList() : std::vector<std::wstring>();
  std::wstring path;
  for (;;) {
    // A name is required; the dialog does not give an empty one back.
    if (!dialogs->openAliasDialog(subject, g_lastName, g_lastLabel, labels) || g_lastName.empty()) return;
    // The name stays inside the alias folder whatever it holds.
    path = L"%Alias%/" + Effect::toFileNamePart(g_lastName) + L"." + extension;
    System::FileName::expandVariable(path);
    if (!System::File::isFile(path) || showConfirm(L"同名のエイリアスが存在しています\n上書きしますか？")) break;
  }
  try {
    System::Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path.c_str());
    System::File file;
    file.openReplace(path);
    System::IniFile::limitToReadableSize(file);
    const std::uint64_t built = writeBody(file);
    const std::uint64_t needed = FileForm::neededToOpen(file.textMeasure(), built);
    file.commit();
    tellOpeningNeeds(path, needed, false);
  } catch (const std::exception& e) {
    showError(L"エイリアスの保存に失敗しました", path, e);
  }
  if (registry != nullptr) {
    registry->clearAliases();
    registry->registerAlias(L"object", Effect::kObjectAlias);
    registry->registerAlias(L"effect", Effect::kEffectAlias);
    // The registry names an alias after its file.
    registry->setAliasLabel(Effect::toFileNamePart(g_lastName), g_lastLabel);
  }
}

std::wstring dialogText(const wchar_t* text) { return Translate::translate(Translate::Table::Dialog, text); }

}  // namespace

void saveObjectAlias() {
  EditService* edit = EditService::Get();
  if (edit == nullptr) return;
  const std::vector<std::shared_ptr<Object>> targets = edit->getCurrentScene()->getTargetObjects();
  if (targets.empty()) return;
  saveAlias(dialogText(L"オブジェクト"), L"object", [&](System::File& file) {
    std::uint64_t built = 0;
    for (const auto& object : targets) built += FileForm::objectBytes(*object);
    if (targets.size() == 1) {
      const Object& object = *targets.front();
      FileForm::writeSection(file, kObjectSection);
      object.saveFrameIniKey(file);
      object.saveFlagIniKeys(file);
      object.saveEffectIniSections(file, kObjectSection);
      return built;
    }
    GroupNumberMap groups;
    for (std::size_t n = 0; n < targets.size(); ++n) {
      const Object& object = *targets[n];
      const std::string section = std::to_string(n);
      FileForm::writeSection(file, section);
      FileForm::writeLine(file, "layer=%d", object.layer);
      object.saveFrameIniKey(file);
      object.saveFlagIniKeys(file);
      if (object.group) FileForm::writeLine(file, "group=%d", groups.getNumber(object.group));
      object.saveEffectIniSections(file, section);
    }
    return built;
  });
}

void saveSettingObjectAlias(const std::shared_ptr<Object>& object) {
  if (!object) return;
  saveAlias(dialogText(L"全体"), L"object", [&](System::File& file) {
    FileForm::writeSection(file, kObjectSection);
    object->saveFlagIniKeys(file);
    object->saveEffectIniSections(file, kObjectSection);
    return FileForm::objectBytes(*object);
  });
}

void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect) {
  if (!effect) return;
  saveAlias(effect->getDisplayName(), L"effect", [&](System::File& file) {
    FileForm::writeSection(file, "Effect.0");
    effect->saveIniSectionParameter(file);
    // As on an object of one section: the object it goes to is not known.
    return FileForm::effectBytes(*effect, 2);
  });
}

}  // namespace EditCommand

// The effect menus' entries reach the commands through the service.

// Each brings a file in: what it meets is told for this load.

void EditService::loadObjectAlias(const std::wstring& path, std::int32_t layer, std::int32_t frame) {
  Event::EventService::beginUserAct();
  EditCommand::loadObjectAlias(path, layer, frame);
}

void EditService::loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path,
                                  Effect::EffectBase* reference, bool replace) {
  Event::EventService::beginUserAct();
  EditCommand::loadEffectAlias(object, path, reference, replace);
}

}  // namespace Edit
