#include "dialog/menu_define_dialog.h"

#include <algorithm>

#include "dialog/dialog_items.h"
#include "effect/effect_service.h"
#include "media/direct2d_service.h"

namespace Dialog {

namespace {

// The labels in use, each once, as the menus show them.
std::vector<std::wstring> shownLabels(const std::vector<std::wstring>& labels) {
  std::vector<std::wstring> shown;
  for (const std::wstring& label : labels) {
    std::wstring text = Menu::getLabelText(label);
    if (std::find(shown.begin(), shown.end(), text) == shown.end()) shown.push_back(std::move(text));
  }
  return shown;
}

}  // namespace

MenuDefineDialogBase::MenuDefineItem::MenuDefineItem(Menu::MenuDefineBase& define, List& list)
    : name(define.getDisplayName()), label(define.label), shown(define.hide == 0), entry(&define), list_(&list) {}

std::wstring MenuDefineDialogBase::MenuDefineItem::getText(int column) {
  return column == 0 ? name : column == 1 ? Menu::getLabelText(label) : std::wstring();
}

void MenuDefineDialogBase::MenuDefineItem::beginEdit(int column, DialogItem& editor) {
  if (column == 1) static_cast<DialogItemComboBox&>(editor).value = Menu::getLabelText(label);
}

void MenuDefineDialogBase::MenuDefineItem::endEdit(int column, DialogItem& editor) {
  if (column != 1) return;
  const std::wstring& text = static_cast<DialogItemComboBox&>(editor).value;
  label = Menu::findLabelByText(text, Menu::collectLabels(list_->getItemList()));
}

void MenuDefineDialogBase::addEntries(List& list, const std::vector<Menu::MenuDefineBase*>& entries) {
  for (Menu::MenuDefineBase* entry : entries) list.addItem(std::make_unique<MenuDefineItem>(*entry, list));
}

bool MenuDefineDialogBase::open() {
  List* list = add(std::make_unique<List>(640, true));
  list->addColumn(L"項目(表示順)", 400);
  auto editor = std::make_unique<DialogItemNameFolderComboBox>(nullptr, L"");
  DialogItemNameFolderComboBox* labels = editor.get();
  list->addColumn(L"ラベル", 240, std::move(editor));
  list->checkBoxes = true;
  addItems(*list);
  // The label box offers every label in use.
  labels->refill = [list](std::vector<std::wstring>& choices) {
    choices = shownLabels(Menu::collectLabels(list->getItemList()));
  };
  fillContextMenu(*list);
  if (!create(600)) return false;
  std::int32_t order = 0;
  for (MenuDefineItem* item : list->getItemViewList()) {
    item->entry->order = order++;
    item->entry->label = item->label;
    item->entry->hide = item->shown ? 0 : 1;
  }
  return true;
}

void MenuDefineDialogBase::fillContextMenu(List& list) {
  Window::PopupMenu& menu = list.contextMenu;
  List* target = &list;
  menu.insertItem(L"先頭に移動", [target] { moveToTop(*target); });
  menu.insertItem(L"最後に移動", [target] { moveToBottom(*target); });
  menu.insertSeparator();
  menu.insertItem(L"同じラベルの項目を全て先頭に移動", [target] { moveLabelToTop(*target); });
  menu.insertItem(L"同じラベルの項目を全て最後に移動", [target] { moveLabelToBottom(*target); });
  menu.insertSeparator();
  menu.insertItem(L"全ての項目をラベルのグループで纏める", [target] { groupByLabel(*target); });
  menu.insertSeparator();
  menu.insertItem(L"全ての項目の表示を有効にする", [target] { showAll(*target, true); });
  menu.insertItem(L"全ての項目の表示を無効にする", [target] { showAll(*target, false); });
}

void MenuDefineDialogBase::moveToTop(List& list) {
  if (list.contextItem != nullptr) list.moveItem(list.getItemLine(list.contextItem), 0);
}

void MenuDefineDialogBase::moveToBottom(List& list) {
  if (list.contextItem != nullptr) list.moveItem(list.getItemLine(list.contextItem), list.getLineCount() - 1);
}

void MenuDefineDialogBase::moveLabelToTop(List& list) {
  if (list.contextItem == nullptr) return;
  const std::wstring label = List::cast(list.contextItem)->label;
  int next = 0;
  for (MenuDefineItem* item : list.getItemViewList())
    if (item->label == label) list.moveItem(list.getItemLine(item), next++);
}

void MenuDefineDialogBase::moveLabelToBottom(List& list) {
  if (list.contextItem == nullptr) return;
  const std::wstring label = List::cast(list.contextItem)->label;
  const std::vector<MenuDefineItem*> shown = list.getItemViewList();
  int next = list.getLineCount() - 1;
  for (auto item = shown.rbegin(); item != shown.rend(); ++item)
    if ((*item)->label == label) list.moveItem(list.getItemLine(*item), next--);
}

void MenuDefineDialogBase::groupByLabel(List& list) {
  const std::vector<MenuDefineItem*> shown = list.getItemViewList();
  // The empty label counts as a label of its own here.
  std::vector<std::wstring> labels;
  for (const MenuDefineItem* item : shown)
    if (std::find(labels.begin(), labels.end(), item->label) == labels.end()) labels.push_back(item->label);
  int next = 0;
  for (const std::wstring& label : labels)
    for (MenuDefineItem* item : shown)
      if (item->label == label) list.moveItem(list.getItemLine(item), next++);
}

void MenuDefineDialogBase::showAll(List& list, bool shown) {
  const std::vector<MenuDefineItem*> items = list.getItemViewList();
  for (std::size_t line = 0; line < items.size(); ++line) {
    items[line]->shown = shown;
    list.showCheck(static_cast<int>(line), shown);
  }
}

template <>
std::vector<Effect::EffectMenuDefine*> MenuDefineDialog<Effect::EffectMenuDefine>::getEntries() {
  Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr ? registry->getEffectMenuList(0, 0, 0) : std::vector<Effect::EffectMenuDefine*>();
}

template <>
std::vector<Effect::MovementDefine*> MenuDefineDialog<Effect::MovementDefine>::getEntries() {
  std::vector<Effect::MovementDefine*> entries;
  if (Effect::EffectService* registry = Effect::EffectService::Get())
    for (Effect::MovementDefine* define : registry->getMovementMenuList(nullptr)) entries.push_back(define);
  return entries;
}

template <>
std::vector<Effect::MovementParamsDefine*> MenuDefineDialog<Effect::MovementParamsDefine>::getEntries() {
  Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr ? registry->movementParams.getMovementParamsList()
                             : std::vector<Effect::MovementParamsDefine*>();
}

template <>
std::vector<Effect::PresetColorDefine*> MenuDefineDialog<Effect::PresetColorDefine>::getEntries() {
  Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr ? registry->palettes.getPresetColorList() : std::vector<Effect::PresetColorDefine*>();
}

template <>
std::vector<Media::FontDefine*> MenuDefineDialog<Media::FontDefine>::getEntries() {
  Media::Direct2DService* d2d = Media::Direct2DService::Get();
  return d2d != nullptr ? d2d->fontManager.getFontList() : std::vector<Media::FontDefine*>();
}

}  // namespace Dialog
