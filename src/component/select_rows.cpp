#include "component/select_rows.h"

#include "component/effect_setting.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "dialog/message_box.h"
#include "edit/scene.h"
#include "menu/effect_menu.h"
#include "plugin/input_service.h"
#include "system/file_name.h"
#include "system/setting_values.h"
#include "system/translate_service.h"
#include "window/list_box.h"
#include "window/menu.h"
#include "window/tooltip.h"

namespace Component {
namespace {

using Control::WindowBrushSet;

std::wstring choiceName(const Effect::EffectItemSelect::SharedList& list, std::int32_t id) {
  return translateEffect(list.getNames().at(id));
}

std::int32_t listedOrFirst(const Effect::EffectItemSelect::SharedList& list, std::int32_t id) {
  if (list.hasValue(id) || list.getNames().empty()) return id;
  return list.getNames().begin()->first;
}

std::wstring expanded(std::wstring path) {
  System::FileName::expandVariable(path);
  return path;
}

// The scenes an item may choose: neither the root nor the edited one.
std::vector<std::shared_ptr<Edit::Scene>> sceneChoices(Edit::EditService& edit) {
  std::vector<std::shared_ptr<Edit::Scene>> scenes;
  for (const auto& scene : edit.project.getSceneList()) {
    if (Edit::isSceneChoice(scene)) scenes.push_back(scene);
  }
  return scenes;
}

}  // namespace

template <typename Item>
EffectItemSelectBase<Item>::EffectItemSelectBase(Window::WindowControlContainer& container,
                                                 std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl<Item>(container, owner, base, rowHeight()),
      choiceButton(this->children, 2 * this->marginWidth + this->headerWidth, 0, -this->marginWidth, -2,
                   Control::TextButtonControl::Style::DropDown) {
  choiceButton.wheelPredicate = [this](Control::TextButtonWheelControl&) {
    return Window::ListBox::isShown() && Window::ListBox::owner == this;
  };
  choiceButton.onWheel = [](Control::TextButtonWheelControl&, std::int32_t delta) {
    Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
  };
}

template <typename Item>
void EffectItemSelectBase<Item>::showChoiceList(const Effect::EffectItemSelect::SharedList& list,
                                                std::int32_t current) {
  Window::ListBox::initialize();
  int index = 0, selected = -1;
  for (const auto& [id, name] : list.getNames()) {
    if (id == current) selected = index;
    const std::int32_t chosen = id;
    Window::ListBox::addItem(translateEffect(name), [this, chosen] { selectItem(chosen); });
    ++index;
  }
  Window::ListBox::setCurrentIndex(selected);
  const Window::Rect& r = choiceButton.fullRect;
  Window::ListBox::show(r.x, r.y, r.width, r.height, this);
}

// Select.

EffectItemSelectControl::EffectItemSelectControl(Window::WindowControlContainer& container,
                                                 std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemSelectBase(container, owner, base),
      label(valueArea, 0, 0, headerWidth, 0, translateEffect(base.name), Control::TextControl::Alignment::Centred) {
  label.backgroundBrush = &Control::brush(WindowBrushSet::ButtonBody);
  choiceButton.onClick = [this](Control::ButtonControl&) { showChoiceList(*item->list, item->value); };
  updateValue();
}

void EffectItemSelectControl::selectItem(std::int32_t id) {
  Edit::UpdateSection section = openChange(true);
  item->value = listedOrFirst(*item->list, id);
  notifyChanged(section, *item);
  updateValue();
}

void EffectItemSelectControl::updateValue() { choiceButton.text = choiceName(*item->list, item->value); }

// Font.

EffectItemFontSelectControl::EffectItemFontSelectControl(Window::WindowControlContainer& container,
                                                         std::shared_ptr<Effect::EffectBase>& owner,
                                                         Effect::EffectItem& base)
    : EffectItemSelectBase(container, owner, base), nameButton(children, marginWidth, 0, headerWidth, -2) {
  nameButton.text = translateEffect(item->name);
  nameButton.onClick = [this](Control::ButtonControl&) { showFontMenu(); };
  choiceButton.onClick = [this](Control::ButtonControl&) { showChoiceList(*item->list, item->value); };
  updateValue();
}

void EffectItemFontSelectControl::selectItem(std::int32_t id) {
  Edit::UpdateSection section = openChange(true);
  item->value = listedOrFirst(*item->list, id);
  item->missingFamily.clear();
  notifyChanged(section, *item);
  updateValue();
}

void EffectItemFontSelectControl::showFontMenu() {
  const std::wstring current = item->list->hasValue(item->value) ? item->list->getName(item->value) : L"";
  Window::PopupMenu menu;
  Menu::addFontMenuItems(
      menu,
      [this](Media::FontDefine* font) {
        const auto& list = *item->list;
        selectItem(!font->name.empty() && list.contains(font->name)
                       ? list.getValue(font->name)
                       : Effect::EffectItemFontSelect::getDefaultFontValue());
      },
      current);
  menu.show();
}

void EffectItemFontSelectControl::updateValue() {
  choiceButton.text = item->list->hasValue(item->value) ? std::wstring(item->list->getName(item->value)) : L"";
}

// Combo file and figure.

EffectItemComboFileControl::EffectItemComboFileControl(Window::WindowControlContainer& container,
                                                       std::shared_ptr<Effect::EffectBase>& owner,
                                                       Effect::EffectItem& base)
    : EffectItemSelectBase(container, owner, base), nameButton(children, marginWidth, 0, headerWidth, -2) {
  nameButton.text = translateEffect(item->name);
  nameButton.tooltip = L"ファイルから選択";
  nameButton.onClick = [this](Control::ButtonControl&) {
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, item->filter != nullptr ? item->filter : L"")) updateFile(path);
  };
  choiceButton.onClick = [this](Control::ButtonControl&) { showChoiceList(*item->list, item->choice); };
  updateValue();
}

void EffectItemComboFileControl::selectItem(std::int32_t id) {
  Edit::UpdateSection section = openChange(true);
  item->selectIndex(id);
  notifyChanged(section, *item);
  updateValue();
}

void EffectItemComboFileControl::updateFile(const std::wstring& path) {
  if (path.empty()) return;
  Edit::UpdateSection section = openChange(true);
  item->path = expanded(path);
  item->choice = -1;
  notifyChanged(section, *item);
  updateValue();
}

void EffectItemComboFileControl::updateValue() { choiceButton.text = item->getDisplayName(); }

// Mask.

EffectItemMaskSelectControl::EffectItemMaskSelectControl(Window::WindowControlContainer& container,
                                                         std::shared_ptr<Effect::EffectBase>& owner,
                                                         Effect::EffectItem& base)
    : EffectItemSelectBase(container, owner, base), nameButton(children, marginWidth, 0, headerWidth, -2) {
  nameButton.text = translateEffect(item->name);
  nameButton.tooltip = L"ファイル・シーンから選択";
  nameButton.onClick = [this](Control::ButtonControl&) { showSourceMenu(); };
  choiceButton.onClick = [this](Control::ButtonControl&) { showChoiceList(*item->figureList, item->figure); };
  if (item->fitToScene != nullptr) item->fitToScene->hasRow = item->scene >= 0;
  updateValue();
}

template <typename Change>
void EffectItemMaskSelectControl::change(Change&& apply) {
  Edit::UpdateSection section = openChange(true);
  apply();
  Effect::EffectItemCheck* linked = item->fitToScene;
  if (linked != nullptr && linked->hasRow != (item->scene >= 0)) {
    linked->hasRow = item->scene >= 0;
    section.settingsRebuild = true;
    section.colorWindow = true;
    section.textWindow = true;
    return;
  }
  updateValue();
}

void EffectItemMaskSelectControl::selectItem(std::int32_t id) {
  change([&] { item->selectIndex(id); });
}

void EffectItemMaskSelectControl::selectScene(std::int32_t sceneId) {
  change([&] { item->selectScene(sceneId); });
}

void EffectItemMaskSelectControl::updateFile(const std::wstring& path) {
  if (path.empty()) return;
  change([&] {
    item->path = expanded(path);
    item->figure = -1;
    item->scene = -1;
  });
}

void EffectItemMaskSelectControl::updateValue() {
  if (item->figure < 0 && item->scene < 0) {
    choiceButton.text = System::FileName::getFileName(item->path);
  } else if (item->scene < 0) {
    choiceButton.text = item->figureList->hasValue(item->figure) ? choiceName(*item->figureList, item->figure) : L"";
  } else {
    choiceButton.text = editService->getSceneName(item->scene);
  }
}

void EffectItemMaskSelectControl::showSourceMenu() {
  Window::PopupMenu menu;
  menu.insertItem(L"ファイルから選択", [this] {
    std::wstring path = item->path;
    Plugin::InputService* inputs = Plugin::InputService::Get();
    const std::wstring filter = inputs != nullptr ? inputs->getVideoFilter() : std::wstring();
    if (Dialog::showOpenFileDialog(path, filter)) updateFile(path);
  }, {});
  const auto scenes = sceneChoices(*editService);
  if (!scenes.empty()) menu.insertSeparator();
  for (const auto& scene : scenes) {
    const std::int32_t id = scene->id;
    menu.insertItem(scene->name, [this, id] { selectScene(id); }, {true, item->scene == id, true});
  }
  menu.show();
}

// Scene.

EffectItemSceneControl::EffectItemSceneControl(Window::WindowControlContainer& container,
                                               std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()),
      nameButton(children, marginWidth, 0, headerWidth, -2),
      sceneName(valueArea, headerWidth + marginWidth, 0, 0, 0, L"", Control::TextControl::Alignment::Left) {
  nameButton.text = translateEffect(item->name);
  nameButton.onClick = [this](Control::ButtonControl&) { showSceneMenu(); };
  updateValue();
}

void EffectItemSceneControl::updateValue() {
  if (item->value == 0) {
    sceneName.text = Translate::translate(Translate::Table::Dialog, L"未選択");
    return;
  }
  const std::wstring name = editService->getSceneName(item->value);
  sceneName.text = name.empty() ? Edit::Scene::getDefaultName(item->value) : name;
}

void EffectItemSceneControl::selectScene(std::int32_t sceneId) {
  Edit::UpdateSection section = openChange(true);
  item->value = sceneId;
  notifyChanged(section, *item);
  updateValue();
}

void EffectItemSceneControl::showSceneMenu() {
  const auto scenes = sceneChoices(*editService);
  if (scenes.empty()) {
    Window::ToolTips::showAtCursor(L"シーンを追加すると表示されます", 3000);
    return;
  }
  Window::PopupMenu menu;
  for (const auto& scene : scenes) {
    const std::int32_t id = scene->id;
    menu.insertItem(scene->name, [this, id] { selectScene(id); }, {true, item->value == id, true});
  }
  menu.show();
}

// Select button.

EffectItemSelectButtonControl::EffectItemSelectButtonControl(Window::WindowControlContainer& container,
                                                             std::shared_ptr<Effect::EffectBase>& owner,
                                                             Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()), button(valueArea, 0, 0, 0, 0) {
  startFraction = item->startFraction;
  endFraction = item->endFraction;
  if (startFraction > 0) valueArea.anchorLeft = 0;
  button.onClick = [this](Control::ButtonControl&) { showChoiceMenu(); };
  updateValue();
}

void EffectItemSelectButtonControl::updateValue() { button.text = choiceName(*item->list, item->value); }

void EffectItemSelectButtonControl::showChoiceMenu() {
  Window::PopupMenu menu;
  for (const auto& [id, name] : item->list->getNames()) {
    const std::int32_t chosen = id;
    menu.insertItem(translateEffect(name), [this, chosen] {
      Edit::UpdateSection section = openChange(true);
      item->value = listedOrFirst(*item->list, chosen);
      updateValue();
    }, {true, item->value == id, true});
  }
  menu.show();
}

// File.

EffectItemFileControl::EffectItemFileControl(Window::WindowControlContainer& container,
                                             std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()),
      nameButton(children, marginWidth, 0, headerWidth, -2),
      pathField(children, 2 * marginWidth + headerWidth, 0, -marginWidth, -2) {
  nameButton.text = translateEffect(item->name);
  nameButton.onClick = [this](Control::ButtonControl&) {
    std::wstring path = item->path;
    if (Dialog::showOpenFileDialog(path, item->filter != nullptr ? item->filter : L"")) updateFile(path);
  };
  pathField.armPredicate = [this] { return !item->path.empty(); };
  pathField.onClear = [this] { updateFile(L""); };
  // A path tooltip on the row works over the field too.
  pathField.onHover = [this] { procMouseHover(); };
  pathField.backgroundProvider = [this]() -> Platform::D2d::Brush& {
    return Control::brush(EffectSettingSelect::selected == effect.get() ? WindowBrushSet::GroupingSelect
                                                                        : WindowBrushSet::Grouping);
  };
  updateValue();
}

void EffectItemFileControl::updateFile(const std::wstring& path) {
  Edit::UpdateSection section = openChange(true);
  item->path = expanded(path);
  notifyChanged(section, *item);
  updateValue();
}

void EffectItemFileControl::updateValue() {
  if (!item->path.empty()) {
    pathField.text = System::FileName::getFileName(item->path);
  } else if (item->emptyLabel != nullptr) {
    pathField.text = translateEffect(item->emptyLabel);
  } else {
    pathField.text = Translate::translate(Translate::Table::Dialog, L"未選択");
  }
}

template class EffectItemSelectBase<Effect::EffectItemSelect>;
template class EffectItemSelectBase<Effect::EffectItemFontSelect>;
template class EffectItemSelectBase<Effect::EffectItemComboFile>;
template class EffectItemSelectBase<Effect::EffectItemMaskSelect>;

}  // namespace Component
