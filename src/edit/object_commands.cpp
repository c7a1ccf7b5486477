// Commands that create, remove, divide and copy whole objects.
#include <algorithm>
#include <limits>
#include <optional>

#include "edit/command_support.h"
#include "edit/edit_command.h"
#include "edit/neighbours.h"
#include "effect/builtin_names.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/translate_service.h"

namespace Edit {

namespace CommandSupport {

Undo::UndoService& undoService() {
  Undo::UndoService* undo = EditService::Get()->undoService;
  if (undo == nullptr) throw System::makeException("Edit::CommandSupport::undoService", "undo service not found.");
  return *undo;
}

UpdateSection beginEffectUpdate(const std::shared_ptr<Object>& target) {
  UpdateSection section = editService().beginUpdate();
  section.settingsRebuild = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.textWindow = true;
  section.objectListeners = true;
  section.target = target;
  section.recordUndo();
  return section;
}

void deleteRecorded(Scene& scene, const std::shared_ptr<Object>& object) {
  undoService().pushObjectUndoDelete(object);
  scene.unplaceObject(*object);
}

void shiftRecorded(Scene& scene, const std::shared_ptr<Object>& object, std::int32_t frames) {
  undoService().pushObjectUndoUpdate(object);
  object->start += frames;
  object->end += frames;
  scene.getLayerObjectList(object->layer).markOrderChanged(*object);
}

void notifyInput(UpdateSection& section, const std::shared_ptr<Object>& object, Effect::NotifyEvent event) {
  if (object->effects.empty() || object->effects.front()->kind != Effect::kInput) return;
  event.section = &section;
  event.object = object.get();
  event.effect = object->effects.front();
  event.effect->notifyEvent(event);
}

void clearSelectFrame(Scene& scene) {
  scene.selectStartFrame = -1;
  scene.selectEndFrame = -1;
  commandUi().repaintObjectArea();
  if (Event::EventService* events = EditService::Get()->eventService) events->onChangeSelectFrame(-1, -1);
}

}  // namespace CommandSupport

namespace EditCommand {

using namespace CommandSupport;

namespace {

// An object made from the menus holds the registry's defaults: the code of
// installed scripts and of the user's own default settings.
void trustDefaults(const Object& object) {
  for (const auto& effect : object.effects) editService().project.trustedCode.addAll(*effect);
}

struct Pieces {
  std::shared_ptr<Object> left;
  std::shared_ptr<Object> right;
};

// Divides an object before a frame into two new objects placed on its layer;
// none (and nothing placed) when the frame does not divide it.
std::optional<Pieces> divide(UpdateSection& section, const std::shared_ptr<Object>& object, std::int32_t frame) {
  Scene& scene = section.getScene();
  Pieces pieces{scene.createEmptyObject(object->layer, object->start, object->end),
                scene.createEmptyObject(object->layer, object->start, object->end)};
  bool divided = false;
  try {
    divided = object->splitObject(frame, pieces.left, pieces.right, section.scene);
  } catch (...) {
    scene.unplaceObject(*pieces.left);
    scene.unplaceObject(*pieces.right);
    throw;
  }
  if (!divided) {
    scene.unplaceObject(*pieces.left);
    scene.unplaceObject(*pieces.right);
    return std::nullopt;
  }
  // The pieces are new objects, in no selection yet: their marks must say
  // so, or they would show as selected while commands pass them by.
  pieces.left->selected = 0;
  pieces.right->selected = 0;
  for (const auto& piece : {pieces.left, pieces.right}) {
    Effect::NotifyEvent event;
    event.code = Effect::kNotifyTimingReplaced;
    event.timing = object.get();
    notifyInput(section, piece, event);
  }
  return pieces;
}

struct ThreePieces {
  std::shared_ptr<Object> left;
  std::shared_ptr<Object> middle;
  std::shared_ptr<Object> right;
};

// Divides an object at a and its right piece at b; the right piece of the
// first division is taken off its layer again.
std::optional<ThreePieces> divideTwice(UpdateSection& section, const std::shared_ptr<Object>& object, std::int32_t a,
                                       std::int32_t b) {
  Scene& scene = section.getScene();
  const auto first = divide(section, object, a);
  if (!first) return std::nullopt;
  const auto second = divide(section, first->right, b);
  scene.unplaceObject(*first->right);
  if (!second) {
    scene.unplaceObject(*first->left);
    return std::nullopt;
  }
  return ThreePieces{first->left, second->left, second->right};
}

// A piece that takes the divided object's place: recorded and in its
// group.
void keepPiece(const std::shared_ptr<Object>& piece, const std::shared_ptr<Object>& object) {
  Undo::UndoService& undo = undoService();
  undo.pushObjectUndoCreate(piece);
  if (object->group) {
    undo.pushObjectUndoGroup(piece);
    piece->joinGroup(object->group);
  }
}

void passFocus(UpdateSection& section, const std::shared_ptr<Object>& from, const std::shared_ptr<Object>& to) {
  Scene& scene = section.getScene();
  if (scene.focusObject != from) return;
  scene.focusObject = to;
  section.focusListeners = true;
}

// One piece of a division stays in the object's place, the other goes to
// the clipboard.
void keepOnePiece(UpdateSection& section, const std::shared_ptr<Object>& object, const std::shared_ptr<Object>& kept,
                  const std::shared_ptr<Object>& cut) {
  keepPiece(kept, object);
  deleteRecorded(section.getScene(), object);
  passFocus(section, object, kept);
  editService().clipboard.pushCopy(cut);
  section.getScene().unplaceObject(*cut);
}

void clearSelection(Scene& scene) {
  if (!scene.selection.objects.empty()) scene.selection.clear();
}

UpdateSection beginObjectUpdate(bool sectionReset) {
  UpdateSection section = editService().beginUpdate();
  section.layersChanged = true;
  section.sectionReset = sectionReset;
  section.objectListeners = true;
  section.timeWindow = true;
  section.recordUndo();
  return section;
}

int count(const ObjectVector& objects) { return static_cast<int>(objects.size()); }

// The selected frame range as [a, b): a the first frame, b one after the
// last; none unless both ends are set.
std::optional<std::pair<std::int64_t, std::int64_t>> selectedRange(const Scene& scene) {
  if (scene.selectStartFrame < 0 || scene.selectEndFrame < 0) return std::nullopt;
  const auto [first, last] = std::minmax(scene.selectStartFrame, scene.selectEndFrame);
  return std::make_pair(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last) + 1);
}

bool isInside(const Object& object, std::int64_t frame) { return object.start < frame && frame <= object.end; }

// Places the list's copies moved by the frame offset, on the first layer
// offset from the list's own height on where they overlap nothing.
void placeOnFirstFreeLayers(ObjectList& list, const Scene& scene, std::int32_t frameOffset) {
  std::int32_t layerOffset = list.range.maxLayer - list.range.minLayer;
  while (!list.fitsAt(scene, frameOffset, layerOffset)) continue;  // each miss moves one layer on
  ObjectList::placeCopies(list, layerOffset, frameOffset, false);
}

void deleteTargets(Scene& scene, const ObjectVector& targets) {
  for (const auto& object : targets) deleteRecorded(scene, object);
}

void rangeCut(bool closing, const ObjectVector& targets, std::int64_t a, std::int64_t b) {
  EditService& service = editService();
  ObjectList& clipboard = service.clipboard;
  clipboard.clear();
  UpdateSection section = beginObjectUpdate(true);
  Scene& scene = section.getScene();
  const auto at = [](std::int64_t frame) { return static_cast<std::int32_t>(frame); };
  for (const auto& object : targets) {
    const bool aInside = isInside(*object, a);
    const bool bInside = isInside(*object, b);
    if (aInside && bInside) {
      const auto pieces = divideTwice(section, object, at(a), at(b));
      if (!pieces) continue;
      undoService().pushObjectUndoCreate(pieces->left);
      undoService().pushObjectUndoCreate(pieces->right);
      deleteRecorded(scene, object);
      for (const auto& piece : {pieces->left, pieces->right}) {
        if (!object->group) continue;
        undoService().pushObjectUndoGroup(piece);
        piece->joinGroup(object->group);
      }
      passFocus(section, object, pieces->right);
      clipboard.pushCopy(pieces->middle);
      scene.unplaceObject(*pieces->middle);
    } else if (aInside || bInside) {
      const auto pieces = divide(section, object, at(aInside ? a : b));
      if (!pieces) continue;
      keepOnePiece(section, object, aInside ? pieces->left : pieces->right, aInside ? pieces->right : pieces->left);
    } else if (a <= object->start && object->end < b) {
      clipboard.pushCopy(object);
      deleteRecorded(scene, object);
    }
  }
  clearSelection(scene);
  if (!closing) return;
  closeObjectGaps(section, clipboard.objects);
  const std::int64_t current = scene.currentFrame;
  if (current > a) {
    const std::int64_t moved = current > b ? current - (b - a) : a;
    scene.currentFrame = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, std::max(0, scene.lastFrame)));
    section.frameListeners = true;
  }
  if (scene.selectStartFrame >= 0 || scene.selectEndFrame >= 0) clearSelectFrame(scene);
}

}  // namespace

void deleteObject() {
  Scene& scene = currentScene();
  const ObjectVector targets = scene.getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::deleteObject", "delete object num=%d", count(targets));
  UpdateSection section = beginObjectUpdate(false);
  deleteTargets(section.getScene(), targets);
  clearSelection(section.getScene());
}

void splitObject(std::int32_t frame) {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::splitObject", "split object num=%d frame=%d", count(targets), frame);
  UpdateSection section = beginObjectUpdate(false);
  Scene& scene = section.getScene();
  Undo::UndoService& undo = undoService();
  GroupNumberMap leftGroups;
  GroupNumberMap rightGroups;
  for (const auto& object : targets) {
    if (!isInside(*object, frame)) continue;
    const auto pieces = divide(section, object, frame);
    if (!pieces) continue;
    undo.pushObjectUndoCreate(pieces->left);
    undo.pushObjectUndoCreate(pieces->right);
    if (object->group) {
      undo.pushObjectUndoGroup(pieces->left);
      pieces->left->joinGroup(regroup(leftGroups, object->group));
      undo.pushObjectUndoGroup(pieces->right);
      pieces->right->joinGroup(regroup(rightGroups, object->group));
    }
    deleteRecorded(scene, object);
    passFocus(section, object, pieces->right);
    // A selected object stays selected as its two pieces.
    if (scene.selection.remove(object.get())) {
      scene.selection.add(pieces->left, scene);
      scene.selection.add(pieces->right, scene);
    }
  }
}

void cutObject(bool closing) {
  Scene& current = currentScene();
  const ObjectVector targets = current.getTargetObjects();
  if (targets.empty()) return;
  if (const auto range = selectedRange(current)) {
    System::Log::info("Edit::EditCommand::cutObject", "cut range object num=%d", count(targets));
    rangeCut(closing, targets, range->first, range->second);
    return;
  }
  System::Log::info("Edit::EditCommand::cutObject", "cut object num=%d", count(targets));
  copyObject();
  UpdateSection section = beginObjectUpdate(true);
  deleteTargets(section.getScene(), targets);
  if (closing) closeObjectGaps(section, editService().clipboard.objects);
  clearSelection(section.getScene());
}

void trimObject() {
  Scene& current = currentScene();
  const auto range = selectedRange(current);
  const ObjectVector targets = current.getTargetObjects();
  if (!range || targets.empty()) return;
  System::Log::info("Edit::EditCommand::trimObject", "clip object num=%d", count(targets));
  ObjectList& clipboard = editService().clipboard;
  clipboard.clear();
  UpdateSection section = beginObjectUpdate(true);
  Scene& scene = section.getScene();
  const auto [a, b] = *range;
  const auto at = [](std::int64_t frame) { return static_cast<std::int32_t>(frame); };
  struct Note {
    std::int32_t layer;
    std::int32_t start;
    std::int32_t end;
  };
  std::vector<Note> notes;
  for (const auto& object : targets) {
    const bool aInside = isInside(*object, a);
    const bool bInside = isInside(*object, b);
    if (!aInside && !bInside) continue;
    const Note note{object->layer, object->start, object->end};
    if (aInside && bInside) {
      const auto pieces = divideTwice(section, object, at(a), at(b));
      if (!pieces) continue;
      notes.push_back(note);
      keepPiece(pieces->middle, object);
      deleteRecorded(scene, object);
      passFocus(section, object, pieces->middle);
      clipboard.pushCopy(pieces->left);
      clipboard.pushCopy(pieces->right);
      scene.unplaceObject(*pieces->left);
      scene.unplaceObject(*pieces->right);
      continue;
    }
    const auto pieces = divide(section, object, at(aInside ? a : b));
    if (!pieces) continue;
    if (aInside) notes.push_back(note);
    keepOnePiece(section, object, aInside ? pieces->right : pieces->left, aInside ? pieces->left : pieces->right);
  }
  clearSelection(scene);
  scene.updateLayers();
  // The kept part of an object that reached into the range from the left
  // moves back to where the object began.
  for (const Note& note : notes) {
    const std::shared_ptr<Object> kept = scene.getLayerObjectList(note.layer).findObject(note.start, note.end);
    if (kept) shiftRecorded(scene, kept, note.start - kept->start);
  }
  if (scene.selectStartFrame >= 0 || scene.selectEndFrame >= 0) clearSelectFrame(scene);
}

void copyObject() {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::copyObject", "copy object num=%d", count(targets));
  ObjectList& clipboard = editService().clipboard;
  clipboard.clear();
  for (const auto& object : targets) clipboard.pushCopy(object);
}

void pasteObject(std::int32_t layer, std::int32_t frame) {
  ObjectList& clipboard = editService().clipboard;
  if (clipboard.empty()) return;
  System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d", count(clipboard.objects));
  ObjectList::placeAtFreeFrame(clipboard, layer, frame, false);
}

void pasteObject() {
  EditService& service = editService();
  ObjectList& clipboard = service.clipboard;
  if (clipboard.empty()) return;
  const Scene& scene = *service.getCurrentScene();
  if (const auto pointer = commandUi().getTimelinePointer()) {
    const std::int64_t layer =
        (static_cast<std::int64_t>(pointer->y) - pointer->originY) / std::max(1, pointer->layerHeight) +
        scene.displayLayer;
    const std::int64_t frame = scene.displayFrame + (static_cast<std::int64_t>(pointer->x) - pointer->originX) * 10000 /
                                                        std::max(1, scene.zoom.value);
    const auto limit = [](std::int64_t value) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
    };
    pasteObject(limit(layer), limit(frame));
    return;
  }
  System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d", count(clipboard.objects));
  ObjectListRange::calcRange(clipboard.range, clipboard);
  const ObjectListRange& range = clipboard.range;
  const std::int32_t current = scene.currentFrame;
  const std::int32_t frameOffset =
      current < range.startFrame || current > range.endFrame ? current - range.startFrame : 0;
  placeOnFirstFreeLayers(clipboard, scene, frameOffset);
}

void duplicateObject() {
  const Scene& scene = currentScene();
  const ObjectVector targets = scene.getTargetObjects();
  if (targets.empty()) return;
  System::Log::info("Edit::EditCommand::duplicateObject", "duplicate object num=%d", count(targets));
  ObjectList copies;
  for (const auto& object : targets) copies.pushCopy(object);
  ObjectListRange::calcRange(copies.range, copies);
  placeOnFirstFreeLayers(copies, scene, 0);
}

bool canSeparateAudioObject() {
  const ObjectVector targets = currentScene().getTargetObjects();
  if (targets.size() != 1) return false;
  const Object& object = *targets.front();
  if (object.effects.size() < 2) return false;
  Effect::EffectBase& input = *object.effects[0];
  return input.kind == Effect::kInput && input.media == Effect::kVideoAudio &&
         object.effects[1]->media == Effect::kVideoAudio && input.getTrackCount(0) != 0;
}

void separateAudioObject() {
  if (!canSeparateAudioObject()) return;
  const std::shared_ptr<Object> source = currentScene().getTargetObjects().front();
  System::Log::info("Edit::EditCommand::separateAudioObject", "separate audio layer=%d", source->layer);
  UpdateSection section = beginEffectUpdate(source);
  section.layersChanged = true;
  Scene& scene = section.getScene();
  Undo::UndoService& undo = undoService();
  const std::int32_t tracks = std::max(1, source->effects.front()->getTrackCount(1));
  for (std::int32_t track = 0; track < tracks; ++track) {
    // Sorted, so that the look-up sees the objects made for earlier tracks.
    scene.updateLayers();
    std::int32_t layer = source->layer;
    while (scene.getLayerObjectList(layer).findObject(source->start, source->end)) ++layer;
    const auto audio = createFilledObject(scene, layer, source->start, source->end, [&](Object& object) {
      object.clipping = source->clipping;
      object.camera = source->camera;
      object.boundaries = source->boundaries;
      source->copyEffectList(object);
    });
    if (tracks > 1) {
      Effect::NotifyEvent event;
      event.code = Effect::kNotifyAudioSeparated;
      event.value = track;
      notifyInput(section, audio, event);
    }
    undo.pushObjectUndoCreate(audio);
    undo.pushObjectUndoEffect(audio);
    EffectManager::addEffectByName(*audio, Effect::BuiltinName::kAudioOutput, nullptr);
    audio->normalizeEffectList();
  }
  undo.pushObjectUndoEffect(source);
  EffectManager::addEffectByName(*source, Effect::BuiltinName::kVideoOutput, nullptr);
  source->normalizeEffectList();
}

std::shared_ptr<Object> createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t frame,
                                     Initializer initializer) {
  System::Log::infoW("Edit::EditCommand::createObject", L"create object [%s] layer=%d frame=%d",
                     Translate::translate(Translate::Table::Effect, effectName.c_str()), layer, frame);
  UpdateSection section = beginObjectUpdate(false);
  Scene& scene = section.getScene();
  scene.extendLayer(layer);
  std::int64_t start = frame;
  std::int64_t end = start + 800000 / std::max(1, scene.zoom.value);
  const LayerObjectList& record = scene.getLayerObjectList(layer);
  for (auto it = record.lowerBoundByEnd(frame); it != record.objects.end(); ++it) {
    const Object& other = **it;
    if (other.start <= start) {
      // It covers the new start: begin right after it, as long as before.
      const std::int64_t shift = other.end - start + 1;
      start += shift;
      end += shift;
      continue;
    }
    if (end >= other.start) end = other.start - 1;
    break;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::shared_ptr<Object> object =
      scene.createObject(effectName, layer, static_cast<std::int32_t>(std::min(start, kMax)),
                         static_cast<std::int32_t>(std::min(end, kMax)));
  // Recorded before the initializer runs, so a failing one leaves an
  // object that undo still removes.
  undoService().pushObjectUndoCreate(object);
  trustDefaults(*object);
  if (initializer) initializer(object, section);
  if (scene.focusObject != object) {
    scene.focusObject = object;
    section.focusListeners = true;
  }
  return object;
}

void createObjectFromFile(const std::wstring& effectName, std::int32_t layer, std::int32_t frame,
                          const std::wstring& path) {
  const std::shared_ptr<Object> object =
      createObject(effectName, layer, frame, [&path](const std::shared_ptr<Object>& made, UpdateSection& section) {
        section.getScene().updateLayers();
        Effect::NotifyEvent event;
        event.code = Effect::kNotifyFileDropped;
        event.path = path.c_str();
        notifyInput(section, made, event);
      });
  EnteredCode entered;
  addEntered(entered, *editService().getCurrentScene(), {object});
  editService().confirmEnteredCode(path, entered, false);
}

void setEffect(Effect::EffectDefine& define, const std::shared_ptr<Object>& object, Effect::EffectBase* reference,
               bool replace) {
  const std::wstring name = define.getName();
  System::Log::infoW("Edit::EditCommand::setEffect", L"set effect [%s] layer=%d frame=%d",
                     define.getDisplayName().c_str(), object->layer, object->start);
  UpdateSection section = beginEffectUpdate(object);
  undoService().pushObjectUndoEffect(object);
  const std::uint8_t control = object->control;
  Effect::EffectBase& added = EffectManager::addEffectByName(*object, name, reference);
  editService().project.trustedCode.addAll(added);
  if (replace) object->removeEffect(reference);
  object->normalizeEffectList();
  // A control that now governs a scope, or no longer does, changes the
  // layer's control ranges.
  if (object->control != control) {
    section.getScene().getLayerObjectList(object->layer).markControlChanged();
    section.layersChanged = true;
  }
}

void closeObjectGaps(UpdateSection& section, const ObjectVector& removed) {
  section.getScene().updateLayers();
  RemovedRangeMap map;
  for (const auto& object : removed) map[object->layer].push_back({object->start, object->end});
  closeGaps(section, map);
}

void closeGaps(UpdateSection& section, RemovedRangeMap& map) {
  Scene& scene = section.getScene();
  const auto length = [](const FrameRange& range) { return static_cast<std::int64_t>(range.end) - range.start + 1; };
  for (auto& [layer, ranges] : map) {
    if (ranges.empty()) continue;
    std::sort(ranges.begin(), ranges.end(), [](const FrameRange& x, const FrameRange& y) { return x.start < y.start; });
    std::int64_t shift = -length(ranges.front());
    std::size_t next = 1;
    const LayerObjectList& record = scene.getLayerObjectList(layer);
    // Shifting changes no order among these objects, so the walk stays valid.
    const ObjectVector objects(record.lowerBoundByEnd(ranges.front().end), record.objects.cend());
    for (const auto& object : objects) {
      if (object->layer != layer) continue;
      while (next < ranges.size() && ranges[next].end < object->end) shift -= length(ranges[next++]);
      shiftRecorded(scene, object, static_cast<std::int32_t>(shift));
    }
  }
}

}  // namespace EditCommand

// The object context menus.

void EditService::insertObjectEditMenu(CommandMenu& menu) {
  const bool targets = !currentScene_->getTargetObjects().empty();
  menu.insertItem(
      L"切り取り", [] { EditCommand::cutObject(false); }, targets);
  menu.insertItem(
      L"コピー", [] { EditCommand::copyObject(); }, targets);
  menu.insertItem(
      L"貼り付け", [] { EditCommand::pasteObject(); }, !clipboard.empty());
  menu.insertItem(
      L"削除", [] { EditCommand::deleteObject(); }, targets);
  menu.insertItem(
      L"複製", [] { EditCommand::duplicateObject(); }, targets);
}

void EditService::insertObjectGroupMenu(CommandMenu& menu) {
  const auto targets = currentScene_->getTargetObjects();
  const bool grouped =
      !targets.empty() && std::all_of(targets.begin(), targets.end(),
                                      [](const std::shared_ptr<Object>& object) { return object->group != nullptr; });
  menu.insertItem(
      L"グループ化", [] { EditCommand::setGroup(); }, currentScene_->selection.objects.size() >= 2);
  menu.insertItem(
      L"グループ解除", [] { EditCommand::clearGroup(); }, grouped);
}

// The commands of effect menu entries.

void EditService::createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t frame) {
  EditCommand::createObject(effectName, layer, frame, {});
}

void EditService::setEffect(Effect::EffectDefine& define, const std::shared_ptr<Object>& object,
                            Effect::EffectBase* reference, bool replace) {
  EditCommand::setEffect(define, object, reference, replace);
}

}  // namespace Edit
