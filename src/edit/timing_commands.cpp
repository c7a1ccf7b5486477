// Commands on the timing and sections of objects, their groups, the enable
// and lock flags of their effects and the movements of their number items;
// current-frame moves, scenes from dropped files and the display aids.
#include <algorithm>
#include <limits>

#include "edit/command_support.h"
#include "edit/edit_command.h"
#include "edit/neighbours.h"
#include "edit/project_dialogs.h"
#include "effect/effect_define.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effect/neighbours.h"
#include "system/event_service.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/translate_service.h"

namespace Edit::EditCommand {

using namespace CommandSupport;

namespace {

int count(const ObjectVector& objects) { return static_cast<int>(objects.size()); }

UpdateSection beginTimingUpdate() {
  UpdateSection section = editService().beginUpdate();
  section.objectListeners = true;
  section.layersChanged = true;
  section.sectionReset = true;
  section.timeWindow = true;
  section.recordUndo();
  return section;
}

void insertSectionRecorded(UpdateSection& section, const std::shared_ptr<Object>& object, std::int32_t frame) {
  undoService().pushObjectUndoSection(object);
  const SectionValueMap map = Object::getSectionValueMap(section.scene, object, frame, false);
  object->insertSection(frame, &map);
}

void deleteSectionRecorded(const std::shared_ptr<Object>& object, std::int32_t boundary) {
  undoService().pushObjectUndoSection(object);
  object->deleteSection(boundary);
}

// The clicked object alone, or the targets when Ctrl is held and it is one
// of them.
ObjectVector clickedOrTargets(const std::shared_ptr<Object>& clicked) {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (commandUi().isControlKeyDown() && std::find(targets.begin(), targets.end(), clicked) != targets.end()) {
    return targets;
  }
  return {clicked};
}

UpdateSection beginFlagUpdate() {
  UpdateSection section = editService().beginUpdate();
  section.rowsRefresh = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.objectListeners = true;
  section.recordUndo();
  return section;
}

// The items a movement change applies to: the linked group's members, or
// the item alone.
std::vector<Effect::EffectItemNumber*> movementMembers(Effect::EffectItemNumber& item) {
  if (item.group != nullptr && item.group->linked && !item.group->members.empty()) return item.group->members;
  return {&item};
}

std::int32_t pointCount(const Object& object) { return static_cast<std::int32_t>(object.boundaries.size()) + 2; }

void logAt(const char* tag, const char* format, const Object& object) {
  System::Log::info(tag, format, object.layer, object.start);
}

void setDisplayAid(const char* tag, const wchar_t* format, DisplayAid aid, bool enable) {
  System::Log::infoW(tag, format, enable ? 1 : 0);
  UpdateSection section = editService().beginUpdate();
  section.objectListeners = true;
  section.timeWindow = true;
  commandUi().setDisplayAid(aid, enable);
}

}  // namespace

// Section points.

void createSection(const std::shared_ptr<Object>& object, std::int32_t frame) {
  System::Log::info("Edit::EditCommand::createSection", "create section layer=%d frame=%d", object->layer, frame);
  UpdateSection section = beginEffectUpdate(object);
  insertSectionRecorded(section, object, frame);
}

void createSection(std::int32_t frame) {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::createSection", "create section frame=%d num=%d", frame, count(targets));
  UpdateSection section = beginEffectUpdate(nullptr);
  for (const auto& object : targets) {
    if (object->canCreateSectionAt(frame)) insertSectionRecorded(section, object, frame);
  }
}

void deleteSection(const std::shared_ptr<Object>& object, std::int32_t boundary) {
  System::Log::info("Edit::EditCommand::deleteSection", "delete section layer=%d frame=%d section=%d", object->layer,
                    object->start, boundary);
  UpdateSection section = beginEffectUpdate(object);
  deleteSectionRecorded(object, boundary);
}

void deleteSection(std::int32_t frame) {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::deleteSection", "delete section frame=%d num=%d", frame, count(targets));
  UpdateSection section = beginEffectUpdate(nullptr);
  for (const auto& object : targets) {
    if (isSectionBoundary(*object, frame)) deleteSectionRecorded(object, object->findSectionIndex(frame));
  }
}

bool isSectionBoundary(const Object& object, std::int32_t frame) {
  const std::int32_t k = object.findSectionIndex(frame);
  return k > 0 && object.getPointFrame(k) == frame;
}

bool isSectionPoint(const Object& object, std::int32_t frame) {
  return object.getPointFrame(object.findSectionIndex(frame)) == frame && object.canAddSection(frame);
}

// Timing.

void removeObjectLeftGap() {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::removeObjectLeftGap", "remove left gap num=%d", count(targets));
  UpdateSection section = beginTimingUpdate();
  Scene& scene = section.getScene();
  RemovedRangeMap map;
  for (const auto& object : targets) {
    const LayerObjectList& record = scene.getLayerObjectList(object->layer);
    const auto q = record.lowerBoundByEnd(object->start);
    if (q == record.objects.end()) continue;
    if (q == record.objects.begin()) {
      if ((*q)->start > 0) map[object->layer].push_back({0, (*q)->start - 1});
      continue;
    }
    const Object& previous = **std::prev(q);
    if (static_cast<std::int64_t>(previous.end) + 1 < (*q)->start) {
      map[object->layer].push_back({previous.end + 1, (*q)->start - 1});
    }
  }
  if (!scene.selection.objects.empty()) scene.selection.clear();
  closeGaps(section, map);
}

void insertNullFrame(std::int32_t frame) {
  const Scene& current = currentScene();
  const auto length = commandUi().inputFrameLength(L"空のフレームを挿入", 0, current);
  if (!length || *length <= 0) return;
  // No object may be pushed past the last frame there is.
  const std::int32_t n = std::min(*length, std::numeric_limits<std::int32_t>::max() - std::max(0, current.lastFrame));
  if (n <= 0) return;
  System::Log::info("Edit::EditCommand::insertNullFrame", "insert null frame length=%d", n);
  UpdateSection section = beginTimingUpdate();
  Scene& scene = section.getScene();
  for (std::int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
    const LayerObjectList& record = scene.getLayerObjectList(layer);
    const ObjectVector objects(record.lowerBoundByEnd(frame), record.objects.cend());
    for (const auto& object : objects) {
      if (object->start >= frame) shiftRecorded(scene, object, n);
    }
  }
}

void changeObjectLength() {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.empty()) return;
  const Object& first = *targets.front();
  const auto length =
      commandUi().inputFrameLength(L"オブジェクトの長さを変更", first.end - first.start + 1, currentScene());
  if (!length) return;
  const std::int32_t n = std::max(1, *length);
  System::Log::info("Edit::EditCommand::changeObjectLength", "change object length num=%d length=%d", count(targets),
                    n);
  UpdateSection section = beginTimingUpdate();
  for (const auto& object : targets) {
    undoService().pushObjectUndoUpdate(object);
    section.getScene().scaleObjectLength(*object, n);
  }
}

void changeSectionLength(const std::shared_ptr<Object>& object, std::int32_t sectionIndex) {
  // A negative index names no section.
  if (sectionIndex < 0 || sectionIndex > static_cast<std::int32_t>(object->boundaries.size())) return;
  const std::int32_t first = object->getPointFrame(sectionIndex);
  const std::int32_t next = object->getPointFrame(sectionIndex + 1);
  const auto length = commandUi().inputFrameLength(L"区間の長さを変更", next - first, currentScene());
  if (!length) return;
  const std::int32_t n = std::max(1, *length);
  System::Log::info("Edit::EditCommand::changeSectionLength", "change section length section=%d length=%d",
                    sectionIndex, n);
  UpdateSection section = beginTimingUpdate();
  undoService().pushObjectUndoUpdate(object);
  section.getScene().changeSectionLength(*object, sectionIndex, n);
}

void changeSectionSpaceEvenly(const std::shared_ptr<Object>& object) {
  System::Log::info("Edit::EditCommand::changeSectionSpaceEvenly", "change section space evenly");
  UpdateSection section = beginTimingUpdate();
  undoService().pushObjectUndoUpdate(object);
  const auto n = static_cast<std::int64_t>(object->boundaries.size()) + 1;
  const std::int64_t frames = object->end - object->start + 1;
  for (std::size_t i = 0; i < object->boundaries.size(); ++i) {
    object->boundaries[i] = static_cast<std::int32_t>(frames * static_cast<std::int64_t>(i + 1) / n);
  }
}

// Groups.

void setGroup() {
  const ObjectVector selected = currentScene().selection.objects;
  if (selected.size() < 2) return;
  System::Log::info("Edit::EditCommand::setGroup", "set group object num=%d", count(selected));
  UpdateSection section = editService().beginUpdate();
  section.recordUndo();
  const auto group = std::make_shared<Group>();
  for (const auto& object : selected) {
    undoService().pushObjectUndoGroup(object);
    object->joinGroup(group);
  }
}

void clearGroup() {
  const ObjectVector targets = currentScene().getTargetObjects();
  System::Log::info("Edit::EditCommand::clearGroup", "clear group object");
  UpdateSection section = editService().beginUpdate();
  section.recordUndo();
  for (const auto& object : targets) {
    undoService().pushObjectUndoGroup(object);
    object->resetGroup();
  }
}

// Enable and lock.

void setEnableObjectTarget(const std::shared_ptr<Object>& clicked, bool enable) {
  setEnableObject(clickedOrTargets(clicked), enable);
}

void setEnableObject(const ObjectVector& objects, bool enable) {
  if (objects.empty()) return;
  System::Log::info("Edit::EditCommand::setEnableObject", "set enable effect num=%d enable=%d", count(objects),
                    enable ? 1 : 0);
  UpdateSection section = beginFlagUpdate();
  for (const auto& object : objects) {
    if (object->effects.empty()) continue;
    // A filter object is switched as a whole; otherwise its head decides.
    const bool filterObject = object->effects.front()->kind == Effect::kFilter;
    const std::size_t switched = filterObject ? object->effects.size() : 1;
    for (std::size_t i = 0; i < switched; ++i) {
      undoService().pushEffectUndoUpdate(object->effects[i]);
      object->effects[i]->disable = enable ? 0 : 1;
    }
  }
}

void setLockObjectTarget(const std::shared_ptr<Object>& clicked, bool lock) {
  setLockObject(clickedOrTargets(clicked), lock);
}

void setLockObject(const ObjectVector& objects, bool lock) {
  if (objects.empty()) return;
  System::Log::info("Edit::EditCommand::setLockObject", "set lock effect num=%d lock=%d", count(objects), lock ? 1 : 0);
  UpdateSection section = beginFlagUpdate();
  for (const auto& object : objects) {
    for (const auto& effect : object->effects) {
      undoService().pushEffectUndoUpdate(effect);
      effect->lock = lock ? 1 : 0;
    }
  }
}

// Movements.

void setMovement(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item, const std::wstring& name) {
  System::Log::infoW("Edit::EditCommand::setMovement", L"set move type [%s] layer=%d frame=%d",
                     Translate::translate(Translate::Table::Effect, name.c_str()), object->layer, object->start);
  Effect::MovementBase* movement = object->getRegistry().findMovement(name).movement.get();
  if (item.movement == movement) return;
  UpdateSection section = beginEffectUpdate(object);
  undoService().pushObjectUndoSection(object);
  const auto members = movementMembers(item);
  for (Effect::EffectItemNumber* member : members) {
    member->setMovement(movement);
    member->resizeValues(pointCount(*object));
  }
  for (Effect::EffectItemNumber* member : members) member->applyMovementSetting(*object);
  CommandUi& ui = commandUi();
  if (movement->timeControl && ui.isTimeWindowFollowingMovement()) ui.setTimeWindowTarget(object, item);
}

void toggleMovementFlag(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item, std::int32_t bit) {
  System::Log::info("Edit::EditCommand::toggleMovementFlag", "toggle move flag [%d] layer=%d frame=%d", bit,
                    object->layer, object->start);
  if (bit < 0 || bit >= 32) return;
  const std::uint32_t mask = 1u << bit;
  UpdateSection section = beginEffectUpdate(object);
  undoService().pushObjectUndoSection(object);
  const bool state = (item.flags & mask) != 0;
  for (Effect::EffectItemNumber* member : movementMembers(item)) {
    if (((member->flags & mask) != 0) != state) continue;
    member->flags ^= mask;
    member->resizeValues(pointCount(*object));
  }
}

void setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& params) {
  logAt("Edit::EditCommand::setMovementSettings", "set movement settings layer=%d frame=%d", *object);
  UpdateSection section = editService().beginUpdate();
  section.objectListeners = true;
  section.timeWindow = true;
  section.recordUndo();
  undoService().pushObjectUndoSection(object);
  for (Effect::EffectItemNumber* member : movementMembers(item)) {
    if (&member->params != &params) member->params = params;
  }
}

void showMovementSettingDialog(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item) {
  if (item.movement == nullptr) return;
  std::vector<double> params = item.getMovementParams();
  // Offered only for movements with a parameter.
  if (params.empty()) return;
  const std::wstring title = Translate::translate(Translate::Table::Effect, item.movement->name);
  const auto value = commandUi().inputNumber(title, L"設定値", params.front(), std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max());
  if (!value) return;
  params.front() = *value;
  setMovementSettings(object, item, params);
}

void toggleMovementGroup(const std::shared_ptr<Object>& object, Effect::EffectItemNumberGroup& group,
                         Effect::EffectItemNumber& item) {
  logAt("Edit::EditCommand::toggleMovementGroup", "toggle move group layer=%d frame=%d", *object);
  UpdateSection section = beginEffectUpdate(object);
  undoService().pushObjectUndoSection(object);
  group.linked = !group.linked;
  if (!group.linked) return;
  for (Effect::EffectItemNumber* member : group.members) {
    if (member == &item) continue;
    member->setMovement(item.movement);
    member->flags = item.flags;
    member->curve = item.curve;
    member->params = item.params;
    member->resizeValues(pointCount(*object));
  }
}

// The current frame.

void moveToSpecifiedTime() {
  EditService& service = editService();
  const Scene& scene = *service.getCurrentScene();
  if (const auto frame = commandUi().inputFrameLength(L"指定時間に移動", scene.currentFrame, scene)) {
    service.setCurrentFrame(*frame);
  }
}

void moveNextSection() {
  EditService& service = editService();
  const Scene& scene = *service.getCurrentScene();
  const std::shared_ptr<Object> focus = scene.focusObject;
  if (!focus) return;
  const std::int32_t current = scene.currentFrame;
  if (current < focus->start) {
    service.setCurrentFrame(focus->start);
    return;
  }
  const std::int32_t k = focus->findSectionIndex(current);
  if (k < static_cast<std::int32_t>(focus->boundaries.size())) {
    service.setCurrentFrame(focus->getPointFrame(k + 1));
  } else if (current != focus->end) {
    service.setCurrentFrame(focus->end);
  }
}

void movePrevSection() {
  EditService& service = editService();
  const Scene& scene = *service.getCurrentScene();
  const std::shared_ptr<Object> focus = scene.focusObject;
  if (!focus) return;
  const std::int32_t current = scene.currentFrame;
  if (current > focus->end) {
    service.setCurrentFrame(focus->end);
    return;
  }
  // Before the object there is no earlier point to go back to.
  if (current <= focus->start) return;
  const std::int32_t k = focus->findSectionIndex(current);
  const std::int32_t first = focus->getPointFrame(k);
  if (first < current) {
    service.setCurrentFrame(first);
    return;
  }
  const std::int32_t previous = focus->getPointFrame(k - 1);
  if (previous != current) service.setCurrentFrame(previous);
}

// Scenes from dropped files.

bool createSceneFromFile(const std::wstring& path) {
  EditService& service = editService();
  const wchar_t* effectName =
      Effect::EffectService::Get() != nullptr ? Effect::EffectService::Get()->getInputEffectName(path) : nullptr;
  const auto refuse = [&path] {
    Effect::postUnsupportedFile(path, 0);
    return false;
  };
  if (effectName == nullptr) return refuse();
  SceneSetting setting;
  setting.width = 32;
  setting.height = 32;
  setting.rate = 1;
  setting.scale = 1;
  setting.audioRate = service.getCurrentScene()->audioRate;
  if (System::FileName::getExtension(path) == L"svg") {
    setting.width = 256;
    setting.height = 256;
  } else {
    Effect::MediaFileServices* files = Effect::neighbours().files;
    const auto input =
        files != nullptr ? files->openAnyType(path) : std::optional<Effect::MediaFileServices::InputFileInfo>();
    if (!input) return refuse();
    if ((input->flags & 1) != 0) {
      setting.width = input->width;
      setting.height = input->height;
      setting.rate = input->rate;
      setting.scale = input->scale;
    }
    if ((input->flags & 2) != 0) setting.audioRate = input->audioRate;
  }
  std::wstring expanded = path;
  System::FileName::expandVariable(expanded);
  setting.name = System::FileName::getBaseName(expanded);
  if (!service.createScene(setting.name, setting.width, setting.height, setting.rate, setting.scale,
                           setting.audioRate)) {
    return false;
  }
  createObjectFromFile(effectName, 0, 0, path);
  return true;
}

// Display aids.

void setGridXY(bool enable) {
  setDisplayAid("Edit::EditCommand::setGridXY", L"set xy grid enable=%d", DisplayAid::GridXY, enable);
}

void setCameraGrid(bool enable) {
  setDisplayAid("Edit::EditCommand::setCameraGrid", L"set camera grid enable=%d", DisplayAid::CameraGrid, enable);
}

void setCameraFreeView(bool enable) {
  setDisplayAid("Edit::EditCommand::setCameraFreeView", L"set camera free view enable=%d", DisplayAid::CameraFreeView,
                enable);
}

void setVisibleClippingObjectView(bool enable) {
  setDisplayAid("Edit::EditCommand::setVisibleClippingObjectView", L"set visible clipping object enable=%d",
                DisplayAid::ClippingObject, enable);
}

// Layer ranges of control objects.

void adjustTargetLayerRange() {
  const SelectObjectList& selection = currentScene().selection;
  if (!selection.controlSelected || selection.objects.size() < 2) return;
  const ObjectVector selected = selection.objects;
  std::int32_t lowest = 0;
  for (const auto& object : selected) lowest = std::max(lowest, object->layer);
  UpdateSection section = editService().beginUpdate();
  section.layersChanged = true;
  section.objectListeners = true;
  section.rowsRefresh = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.recordUndo();
  for (const auto& object : selected) {
    if (!object->control || object->layer < 0 || object->layer >= lowest) continue;
    Effect::EffectItemLayerRange* range = object->getLayerRange();
    if (range == nullptr) continue;
    undoService().pushObjectUndoLayerRange(object);
    range->value = lowest - object->layer;
    section.getScene().getLayerObjectList(object->layer).markControlChanged();
  }
}

}  // namespace Edit::EditCommand
