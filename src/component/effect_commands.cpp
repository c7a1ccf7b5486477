// The effect panel's context menu and the commands it runs: clipboard,
// removal, reset, switches, folding.
#include <algorithm>

#include "menu/effect_menu.h"
#include "component/effect_setting.h"
#include "component/item_control.h"
#include "component/setting_component.h"
#include "edit/alias_file.h"
#include "edit/scene.h"
#include "effect/effect_define.h"
#include "effect/effect_service.h"
#include "system/logger.h"
#include "system/text.h"
#include "undo/undo_service.h"
#include "window/menu.h"

namespace Component {
namespace {

Effect::EffectDefine* findDefine(const Effect::EffectBase& effect) {
  Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr ? &registry->findEffect(effect.name) : nullptr;
}

std::int32_t sectionsOf(const Edit::Object& object) { return static_cast<std::int32_t>(object.boundaries.size()) + 1; }

// Whether a filter of media m may stand on an object of type o.
bool suitsObject(std::uint8_t m, std::uint8_t o) {
  return m == o || m == 0 || ((o == 1 || o == 2) && m == 3) || (o == 3 && m != 4);
}

Edit::UpdateSection openChainSection(SettingComponent& window, bool rebuild) {
  Edit::UpdateSection section = window.edit()->beginUpdate();
  section.settingsRebuild = rebuild;
  section.timeWindow = true;
  section.colorWindow = true;
  section.textWindow = rebuild;
  section.objectListeners = true;
  section.target = window.object;
  section.recordUndo();
  return section;
}

std::vector<std::shared_ptr<Effect::EffectBase>> afterPanels(SettingComponent& window, std::size_t from) {
  std::vector<std::shared_ptr<Effect::EffectBase>> effects;
  for (std::size_t i = from; i < window.panels.size(); ++i) effects.push_back(window.panels[i]->effect);
  return effects;
}

}  // namespace

std::shared_ptr<Effect::EffectBase> EffectSetting::copyOf(const Effect::EffectBase& source) const {
  Effect::EffectDefine* define = findDefine(source);
  std::shared_ptr<Effect::EffectBase> copy = define->prototype->create();
  copy->shareResource(*define->prototype);
  copy->setItemData(source);
  copy->disable = source.disable;
  copy->hide = source.hide;
  copy->lock = source.lock;
  return copy;
}

void EffectSetting::copyEffect() {
  if (effect->kind != Effect::kFilter) return;
  System::Log::info("Component::EffectSetting::copyEffect", "copy effect");
  window.clipboard.clear();
  window.clipboard.push_back(copyOf(*effect));
}

void EffectSetting::cutEffect() {
  if (!window.object || isFirstPanel()) return;
  System::Log::info("Component::EffectSetting::cutEffect", "cut effect");
  window.clipboard.clear();
  window.clipboard.push_back(copyOf(*effect));
  const std::shared_ptr<Edit::Object> object = window.object;
  const std::shared_ptr<Effect::EffectBase> removed = effect;
  Edit::UpdateSection section = openChainSection(window, true);
  undoService->pushObjectUndoEffect(object);
  object->removeEffect(removed.get());
}

void EffectSetting::cutAfterEffect() {
  if (!window.object || isFirstPanel()) return;
  System::Log::info("Component::EffectSetting::cutAfterEffect", "cut after effect");
  window.clipboard = afterPanels(window, panelIndex());
  const std::shared_ptr<Edit::Object> object = window.object;
  const std::vector<std::shared_ptr<Effect::EffectBase>> removed = window.clipboard;
  Edit::UpdateSection section = openChainSection(window, true);
  undoService->pushObjectUndoEffect(object);
  for (const auto& each : removed) object->removeEffect(each.get());
}

void EffectSetting::copyAfterEffect() {
  if (effect->kind != Effect::kFilter) return;
  System::Log::info("Component::EffectSetting::copyAfterEffect", "copy after effect");
  window.clipboard = afterPanels(window, panelIndex());
}

void EffectSetting::pasteEffect() {
  if (!window.object || window.clipboard.empty()) return;
  System::Log::info("Component::EffectSetting::pasteEffect", "paste effect");
  const std::shared_ptr<Edit::Object> object = window.object;
  const std::shared_ptr<Effect::EffectBase> reference = effect;
  const std::vector<std::shared_ptr<Effect::EffectBase>> entries = window.clipboard;
  const std::uint8_t type = object->effects.empty() ? 0 : object->effects.front()->objectType;
  Edit::UpdateSection section = openChainSection(window, true);
  undoService->pushObjectUndoEffect(object);
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const Effect::EffectBase& source = **entry;
    if (source.kind != Effect::kFilter || !suitsObject(source.media, type)) continue;
    Effect::EffectDefine* define = findDefine(source);
    const std::size_t at = object->setEffectByDefine(*define);
    Effect::EffectBase& added = *object->effects[at];
    added.setItemData(source);
    Edit::EffectManager::setSectionNum(added, sectionsOf(*object));
    object->insertEffectAfter(&added, reference.get());
  }
  object->normalizeEffectList();
}

void EffectSetting::setDefaultSetting() {
  if (!window.object) return;
  System::Log::info("Component::EffectSetting::setDefaultSetting", "initialize effect [%s]",
                    System::toUtf8(effect->getDisplayName()).c_str());
  const std::shared_ptr<Edit::Object> object = window.object;
  const std::shared_ptr<Effect::EffectBase> first = effect, paired = second;
  Edit::UpdateSection section = openChainSection(window, true);
  for (const std::shared_ptr<Effect::EffectBase>& each : {first, paired}) {
    if (!each) continue;
    undoService->pushEffectUndoUpdate(each);
    each->setItemData(*findDefine(*each)->getDefaultEffect());
    Edit::EffectManager::setSectionNum(*each, sectionsOf(*object));
  }
}

void EffectSetting::removeEffect() {
  if (!window.object || isFirstPanel()) return;
  const std::shared_ptr<Edit::Object> object = window.object;
  System::Log::info("Edit::EditCommand::removeEffect", "remove effect [%s] layer=%d frame=%d",
                    System::toUtf8(effect->getDisplayName()).c_str(), object->layer, object->start);
  const std::shared_ptr<Effect::EffectBase> removed = effect;
  Edit::UpdateSection section = openChainSection(window, true);
  undoService->pushObjectUndoEffect(object);
  object->removeEffect(removed.get());
}

void EffectSetting::setEnable(bool enable) {
  if (!window.object) return;
  System::Log::info("Edit::EditCommand::setEnableEffect", "set enable effect [%s] layer=%d frame=%d enable=%d",
                    System::toUtf8(effect->getDisplayName()).c_str(), window.object->layer, window.object->start,
                    enable ? 1 : 0);
  const std::shared_ptr<Effect::EffectBase> target = effect;
  Edit::UpdateSection section = openChainSection(window, false);
  section.rowsRefresh = true;
  undoService->pushEffectUndoUpdate(target);
  target->disable = !enable;
}

void EffectSetting::setLock(bool lock) {
  if (!window.object) return;
  System::Log::info("Edit::EditCommand::setLockEffect", "set lock effect [%s] layer=%d frame=%d lock=%d",
                    System::toUtf8(effect->getDisplayName()).c_str(), window.object->layer, window.object->start,
                    lock ? 1 : 0);
  const std::shared_ptr<Edit::Object> object = window.object;
  const std::shared_ptr<Effect::EffectBase> target = effect;
  Edit::UpdateSection section = openChainSection(window, false);
  section.rowsRefresh = true;
  undoService->pushEffectUndoUpdate(target);
  target->lock = lock;
  if (target->kind == Effect::kInput && object->effects.size() > 1) {
    undoService->pushEffectUndoUpdate(object->effects[1]);
    object->effects[1]->lock = lock;
  }
}

void EffectSetting::setClipping(bool enable) {
  if (!window.object) return;
  const std::shared_ptr<Edit::Object> object = window.object;
  System::Log::info("Edit::EditCommand::setEnableClippingObject", "set enable clipping layer=%d frame=%d enable=%d",
                    object->layer, object->start, enable ? 1 : 0);
  Edit::UpdateSection section = openChainSection(window, true);
  undoService->pushObjectUndoFlag(object);
  object->clipping = enable;
  if (enable) object->camera = false;
}

void EffectSetting::setCamera(bool enable) {
  if (!window.object) return;
  const std::shared_ptr<Edit::Object> object = window.object;
  System::Log::info("Edit::EditCommand::setEnableCameraObject", "set enable camera layer=%d frame=%d enable=%d",
                    object->layer, object->start, enable ? 1 : 0);
  Edit::UpdateSection section = openChainSection(window, true);
  undoService->pushObjectUndoFlag(object);
  object->camera = enable;
  if (enable) object->clipping = false;
}

void EffectSetting::toggleFold() {
  effect->hide = !effect->hide;
  rebuildItems();
  window.layoutPanels();
  window.procMove();
  window.procPaint();
}

void EffectSetting::toggleFoldAll() {
  if (!window.object) return;
  auto& chain = window.object->effects;
  const bool anyOpen = std::any_of(chain.begin(), chain.end(), [](const auto& e) { return !e->hide; });
  for (const auto& e : chain) e->hide = anyOpen;
  for (const auto& panel : window.panels) panel->rebuildItems();
  window.layoutPanels();
  window.procMove();
  window.procPaint();
}

void EffectSetting::showSameLabelMenu(SameLabelFill fill) {
  if (!window.object) return;
  // The menu's command destroys this panel: nothing of it is used after.
  Window::PopupMenu menu;
  fill(menu, window.object, *effect);
  menu.show();
}

void EffectSetting::procContextMenu(std::int32_t, std::int32_t) {
  if (!window.object) return;
  select();
  Window::PopupMenu menu;
  addMenuItems(menu);
  menu.show([] { EffectSettingSelect::clear(); });
}

void EffectSetting::addMenuItems(Window::MenuBuilder& menu) {
  const bool first = isFirstPanel();
  const bool filter = effect->kind == Effect::kFilter;
  const std::shared_ptr<Edit::Object> object = window.object;
  Menu::addEffectSelectMenuItems(menu.insertSubMenu(L"フィルタ効果を追加"), object, 201, Menu::getObjectMedia(*object),
                                 effect.get());
  menu.insertItem(L"フィルタ効果を削除", [this] { removeEffect(); }, {!first});
  menu.insertSeparator();
  menu.insertItem(L"切り取り", [this] { cutEffect(); }, {!first});
  menu.insertItem(L"コピー", [this] { copyEffect(); }, {filter});
  menu.insertItem(L"貼り付け", [this] { pasteEffect(); }, {!window.clipboard.empty()});
  menu.insertSeparator();
  menu.insertItem(L"以降を切り取り", [this] { cutAfterEffect(); }, {!first});
  menu.insertItem(L"以降をコピー", [this] { copyAfterEffect(); }, {filter});
  if (second) {
    menu.insertSeparator();
    const std::uint8_t media = object->effects.front()->media;
    Menu::addEffectSelectMenuItems(menu.insertSubMenu(L"オブジェクトの入力切替"), object, Effect::kInput, media, nullptr);
    Menu::addEffectSelectMenuItems(menu.insertSubMenu(L"オブジェクトの出力切替"), object, Effect::kOutput, media, nullptr);
  }
  menu.insertSeparator();
  menu.insertItem(L"設定を初期化", [this] { setDefaultSetting(); }, {});
  Window::MenuBuilder& save = menu.insertSubMenu(L"設定を保存");
  const std::shared_ptr<Effect::EffectBase> first_ = effect, second_ = second;
  save.insertItem(L"現在の設定を初期値にする", [first_, second_] {
    for (const auto& each : {first_, second_}) {
      if (each) findDefine(*each)->saveDefaultEffect(*each);
    }
  }, {});
  save.insertItem(L"初期値を標準に戻す", [first_, second_] {
    for (const auto& each : {first_, second_}) {
      if (each) findDefine(*each)->resetDefaultEffect(*each);
    }
  }, {});
  menu.insertSeparator();
  menu.insertItem(L"エイリアスを作成", [first, object, first_] {
    if (first) {
      Edit::EditCommand::saveSettingObjectAlias(object);
    } else {
      Edit::EditCommand::saveEffectAlias(first_);
    }
  }, {});
  menu.insertSeparator();
  menu.insertItem(L"全ての項目を折りたたみ/展開", [this] { toggleFoldAll(); }, {});
  menu.insertSeparator();
  window.addMenuItems(menu);
}

}  // namespace Component
