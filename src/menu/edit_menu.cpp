// "編集": frame moves, the object commands on the target objects, the
// frame-range selection, the focus walk, undo and redo, and discarding the
// caches. The commands read the scene when they run; each finds nothing to
// do when its precondition fails, since a key runs it whatever the menu
// would show.
#include <algorithm>
#include <memory>

#include "cache/cache_service.h"
#include "edit/edit_command.h"
#include "edit/object.h"
#include "effect/effect_service.h"
#include "effects/effect_mixins.h"
#include "media/gpu_image.h"
#include "menu/main_menus.h"
#include "plugin/input_service.h"
#include "system/event_service.h"
#include "undo/undo_service.h"
#include "menu/neighbours.h"

namespace Menu {

namespace {

Edit::EditService& edit() { return *Edit::EditService::Get(); }
Edit::Scene& scene() { return *edit().getCurrentScene(); }

bool hasTarget() { return !scene().getTargetObjects().empty(); }
bool rangeSelected() { return scene().selectStartFrame >= 0 && scene().selectEndFrame >= 0; }

void setFrame(std::int32_t frame) { edit().setCurrentFrame(frame); }

// Stores a new frame range and tells the timeline and the listeners.
void setSelection(std::int32_t start, std::int32_t end) {
  Edit::Scene& s = scene();
  if (s.selectStartFrame == start && s.selectEndFrame == end) return;
  s.selectStartFrame = start;
  s.selectEndFrame = end;
  if (DisplayWindows* windows = neighbours().windows) windows->repaintTimeline();
  if (Event::EventService* events = Event::EventService::Get()) events->onChangeSelectFrame(start, end);
}

void selectFromCurrent() {
  const Edit::Scene& s = scene();
  const std::int32_t c = s.currentFrame;
  if (s.selectEndFrame >= 0 && s.selectEndFrame >= c) return setSelection(c, s.selectEndFrame);
  if (s.lastFrame < c) return setSelection(s.lastFrame, c);
  setSelection(c, s.lastFrame);
}

void selectToCurrent() {
  const Edit::Scene& s = scene();
  const std::int32_t c = s.currentFrame;
  setSelection(s.selectStartFrame >= 0 && s.selectStartFrame <= c ? s.selectStartFrame : 0, c);
}

// The first target's state decides for all: a hidden first one shows them.
void toggleShown() {
  const std::vector<std::shared_ptr<Edit::Object>> targets = scene().getTargetObjects();
  if (targets.empty() || targets.front()->effects.empty()) return;
  Edit::EditCommand::setEnableObject(targets, targets.front()->effects.front()->disable);
}

// From the layer after the focus object's (when it covers the frame), each
// layer once, cyclically: the first object covering the frame.
void focusAtCurrentFrame() {
  Edit::Scene& s = scene();
  const std::int32_t c = s.currentFrame;
  const std::int32_t layers = s.lastLayer + 1;
  const std::shared_ptr<Edit::Object>& focus = s.focusObject;
  const std::int32_t first = focus && focus->layer >= 0 && focus->start <= c && c <= focus->end ? focus->layer + 1 : 0;
  for (std::int32_t i = 0; i < layers; ++i) {
    const std::shared_ptr<Edit::Object>& found = s.getLayerObjectList((first + i) % layers).findObjectAtFrame(c);
    if (found) return edit().setFocusObject(found);
  }
}

// The neighbour of the focus object on its layer becomes the focus object
// and the frame moves to its start.
void focusNeighbour(bool next) {
  Edit::Scene& s = scene();
  const std::shared_ptr<Edit::Object> focus = s.focusObject;
  if (!focus || focus->layer < 0) return;
  const Edit::LayerObjectList& record = s.getLayerObjectList(focus->layer);
  std::shared_ptr<Edit::Object> found;
  if (next) {
    const auto at = record.lowerBoundByEnd(focus->end + 1);
    if (at != record.objects.end()) found = *at;
  } else {
    const auto at = record.lowerBoundByEnd(focus->start);
    if (at != record.objects.begin()) found = *std::prev(at);
  }
  if (!found) return;
  edit().setFocusObject(found);
  setFrame(found->start);
}

void discardCaches() {
  Edit::UpdateSection section = edit().beginUpdate();
  section.settingsRebuild = true;
  section.timeWindow = true;
  section.colorWindow = true;
  section.textWindow = true;
  section.objectListeners = true;
  if (Cache::CacheService* caches = Cache::CacheService::Get()) {
    caches->vramCache.cache().clear();
    caches->imageCache.cache().clear();
    caches->audioCache.cache().clear();
    caches->modelCache.cache().clear();
    caches->waveformCache.clear();
  }
  if (Plugin::InputService* inputs = Plugin::InputService::Get()) inputs->clearInputFileCache();
  Effect::advanceMediaGeneration();
  if (Effect::EffectService* effects = Effect::EffectService::Get()) effects->loadScriptEffects();
}

}  // namespace

void copyFrameToClipboard(std::int32_t format) {
  Render::RenderService* render = Render::RenderService::Get();
  Edit::EditService* service = Edit::EditService::Get();
  if (render == nullptr || service == nullptr || !service->getCurrentScene()) return;
  render->videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, service->getCurrentScene()->currentFrame,
      [format](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
        const Edit::RenderClipboardCallback copy{format};
        copy([&target](std::int32_t wanted) {
          return std::static_pointer_cast<System::Clipboard::Image>(
              target.readImageAs(static_cast<Platform::Gpu::Format>(wanted), false));
        });
      });
}

void EditMenu::createMenu() {
  addMoveMenu();
  menu_->insertSeparator();
  addObjectItems();
  menu_->insertSeparator();
  addSelectionItems();
}

void EditMenu::addMoveMenu() {
  Window::BaseMenu& move = menu_->addSubMenu(L"移動");
  addCommand(move, L"次のフレームに移動", 0x27, [] { setFrame(scene().currentFrame + 1); });
  addCommand(move, L"前のフレームに移動", 0x25, [] { setFrame(scene().currentFrame - 1); });
  addCommand(move, L"次のセクションに移動", 0x28, &Edit::EditCommand::moveNextSection);
  addCommand(move, L"前のセクションに移動", 0x26, &Edit::EditCommand::movePrevSection);
  addCommand(move, L"先頭のフレームに移動", 0x24, [] { setFrame(0); });
  addCommand(move, L"最後のフレームに移動", 0x23, [] { setFrame(scene().lastFrame); });
  addCommand(move, L"選択開始フレームに移動", 0, [] { setFrame(rangeSelected() ? scene().selectStartFrame : 0); });
  addCommand(move, L"選択終了フレームに移動", 0,
             [] { setFrame(rangeSelected() ? scene().selectEndFrame : scene().lastFrame); });
  move.insertSeparator();
  struct Custom {
    const wchar_t* next;
    const wchar_t* previous;
    std::int32_t nextKey, previousKey;
    std::wstring Edit::EditService::*step;
  };
  const Custom customs[] = {
      {L"カスタムフレーム次移動A", L"カスタムフレーム前移動A", 0x22, 0x21, &Edit::EditService::customMoveFrameA},
      {L"カスタムフレーム次移動B", L"カスタムフレーム前移動B", 0, 0, &Edit::EditService::customMoveFrameB},
      {L"カスタムフレーム次移動C", L"カスタムフレーム前移動C", 0, 0, &Edit::EditService::customMoveFrameC},
      {L"カスタムフレーム次移動D", L"カスタムフレーム前移動D", 0, 0, &Edit::EditService::customMoveFrameD}};
  for (const Custom& custom : customs) {
    const auto step = custom.step;
    addCommand(move, custom.next, custom.nextKey, [step] { edit().moveFrameByText(edit().*step, 1); });
    addCommand(move, custom.previous, custom.previousKey, [step] { edit().moveFrameByText(edit().*step, -1); });
  }
  move.insertSeparator();
  addCommand(move, L"指定時間に移動", 0, &Edit::EditCommand::moveToSpecifiedTime);
}

void EditMenu::addObjectItems() {
  using namespace Edit::EditCommand;
  Window::WindowMenu& m = *menu_;
  addCommand(m, L"オブジェクトを切り取り", kCtrl | 'X', [] { cutObject(false); }, &hasTarget);
  addCommand(m, L"オブジェクトをコピー", kCtrl | 'C', &copyObject, &hasTarget);
  addCommand(m, L"オブジェクトを貼り付け", kCtrl | 'V', [] { pasteObject(); }, [] { return !edit().clipboard.empty(); });
  addCommand(m, L"オブジェクトを削除", 0x2E, &deleteObject, &hasTarget);
  addCommand(m, L"オブジェクトを複製", kCtrl | 'D', &duplicateObject, &hasTarget);
  addCommand(m, L"オブジェクトを分割", 'S', [] { splitObject(scene().currentFrame); }, [] {
    const std::int32_t c = scene().currentFrame;
    return scene().anyOfTargetObject([c](const Edit::Object& o) { return o.start < c && c <= o.end; });
  });
  m.insertSeparator();
  addCommand(m, L"オブジェクトを左側に詰める", 0, &removeObjectLeftGap, &hasTarget);
  addCommand(m, L"オブジェクトを切り取りして詰める", kCtrl | kShift | 'X', [] { cutObject(true); }, &hasTarget);
  addCommand(m, L"オブジェクトを切り出し", kCtrl | 'T', &trimObject, [] { return hasTarget() && rangeSelected(); });
  addCommand(m, L"オブジェクトの長さを変更", 0, &changeObjectLength, &hasTarget);
  m.insertSeparator();
  addCommand(m, L"クリップボードにイメージをコピー", 0, [] { copyFrameToClipboard(88); });
  addCommand(m, L"クリップボードにイメージをコピー(背景透過)", 0, [] { copyFrameToClipboard(87); });
  m.insertSeparator();
  addCommand(m, L"オブジェクトの中間点を追加", 'P', [] { createSection(scene().currentFrame); }, [] {
    const std::int32_t c = scene().currentFrame;
    return scene().anyOfTargetObject([c](const Edit::Object& o) { return o.canCreateSectionAt(c); });
  });
  // Enabled where the command removes something: a boundary between two
  // sections at the current frame.
  addCommand(m, L"オブジェクトの中間点を削除", 0, [] { deleteSection(scene().currentFrame); }, [] {
    const std::int32_t c = scene().currentFrame;
    return scene().anyOfTargetObject([c](const Edit::Object& o) { return isSectionBoundary(o, c); });
  });
  m.insertSeparator();
  addCommand(m, L"オブジェクトのグループ化", kCtrl | 'G', &setGroup,
             [] { return scene().selection.objects.size() >= 2; });
  addCommand(m, L"オブジェクトのグループ解除", kCtrl | kShift | 'G', &clearGroup, [] {
    const Edit::Scene& s = scene();
    if (s.selection.objects.empty()) return s.focusObject && s.focusObject->layer >= 0 && s.focusObject->group != nullptr;
    return std::all_of(s.selection.objects.begin(), s.selection.objects.end(),
                       [](const std::shared_ptr<Edit::Object>& o) { return o->group != nullptr; });
  });
  m.insertSeparator();
  addCommand(m, L"オブジェクトの表示・非表示", 0, &toggleShown, &hasTarget);
}

void EditMenu::addSelectionItems() {
  Window::WindowMenu& m = *menu_;
  Window::BaseMenu& range = m.addSubMenu(L"フレーム範囲選択");
  addCommand(range, L"現在のフレームを選択開始フレームにする", 0xDB, &selectFromCurrent);
  addCommand(range, L"現在のフレームを選択終了フレームにする", 0xDD, &selectToCurrent);
  addCommand(range, L"フレーム範囲選択を解除", 0, [] { setSelection(-1, -1); }, &rangeSelected);
  m.insertSeparator();
  addCommand(m, L"現在のフレームのオブジェクトを選択", 0x09, &focusAtCurrentFrame);
  addCommand(m, L"次のオブジェクトを選択", 0xBE, [] { focusNeighbour(true); });
  addCommand(m, L"前のオブジェクトを選択", 0xBC, [] { focusNeighbour(false); });
  m.insertSeparator();
  addCommand(m, L"元に戻す", kUndoKey, [] { ::Undo::UndoService::Get()->undo(); }, [] {
    const ::Undo::UndoHistory* history = ::Undo::UndoService::Get()->history;
    return history != nullptr && history->undoneCount < history->groups.size();
  });
  addCommand(m, L"やり直し", kRedoKey, [] { ::Undo::UndoService::Get()->redo(); }, [] {
    const ::Undo::UndoHistory* history = ::Undo::UndoService::Get()->history;
    return history != nullptr && history->undoneCount != 0;
  });
  m.insertSeparator();
  addCommand(m, L"キャッシュを破棄", 0x74, &discardCaches);
}

}  // namespace Menu
