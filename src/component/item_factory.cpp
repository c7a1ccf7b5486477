// The rows that the items of effects ask the settings window for, and what
// an effect may change of its panel's rows.
#include "component/basic_rows.h"
#include "component/effect_setting.h"
#include "component/number_row.h"
#include "component/select_rows.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "platform/ui/menu.h"
#include "window/menu.h"

namespace Component {

std::shared_ptr<EffectItemBaseControl> SettingComponent::createControl(Effect::ItemControlKind kind,
                                                                       Window::WindowControlContainer& container,
                                                                       std::shared_ptr<Effect::EffectBase>& effect,
                                                                       Effect::EffectItem& item) {
  using Kind = Effect::ItemControlKind;
  switch (kind) {
    case Kind::Number:
      return std::make_shared<EffectItemNumberControl>(container, effect, item);
    case Kind::Integer:
      return std::make_shared<EffectItemIntegerControl>(container, effect, item, false);
    case Kind::LayerRange:
      return std::make_shared<EffectItemIntegerControl>(container, effect, item, true);
    case Kind::Check:
      return std::make_shared<EffectItemCheckControl>(container, effect, item);
    case Kind::CheckButton:
      return std::make_shared<EffectItemCheckButtonControl>(container, effect, item);
    case Kind::Color:
      return std::make_shared<EffectItemColorControl>(container, effect, item);
    case Kind::String:
      return std::make_shared<EffectItemStringControl>(container, effect, item);
    case Kind::Button:
      return std::make_shared<EffectItemButtonControl>(container, effect, item);
    case Kind::Text:
      return std::make_shared<EffectItemTextControl>(container, effect, item);
    case Kind::Select:
      return std::make_shared<EffectItemSelectControl>(container, effect, item);
    case Kind::SelectButton:
      return std::make_shared<EffectItemSelectButtonControl>(container, effect, item);
    case Kind::FontSelect:
      return std::make_shared<EffectItemFontSelectControl>(container, effect, item);
    case Kind::ComboFile:
      return std::make_shared<EffectItemComboFileControl>(container, effect, item);
    case Kind::MaskSelect:
      return std::make_shared<EffectItemMaskSelectControl>(container, effect, item);
    case Kind::File:
      return std::make_shared<EffectItemFileControl>(container, effect, item);
    case Kind::Scene:
      return std::make_shared<EffectItemSceneControl>(container, effect, item);
  }
  return nullptr;
}

void SettingComponent::setNumberDisplay(EffectSetting& panel, const Effect::EffectItem& item,
                                        NumberConversion toDisplay, NumberConversion fromDisplay, double step) {
  if (auto* row = dynamic_cast<EffectItemNumberControl*>(panel.findItemControl(&item)))
    row->setDisplayConversion(std::move(toDisplay), std::move(fromDisplay), step);
}

void SettingComponent::addFileRowIcon(EffectSetting& panel, const Effect::EffectItem& item,
                                      const std::wstring& tooltip, std::function<void()> command) {
  if (auto* row = dynamic_cast<EffectItemFileControl*>(panel.findItemControl(&item)))
    setIconAction(row->nameButton, &Control::bitmap(Window::WindowBitmapSet::Gear), tooltip, std::move(command));
}

namespace {

void insertEntries(Window::BaseMenu& menu, const std::vector<Effect::MenuEntry>& entries) {
  for (const Effect::MenuEntry& entry : entries) {
    if (entry.text.empty()) {
      menu.insertSeparator();
    } else if (entry.subMenu.empty()) {
      menu.insertItem(entry.text, entry.command, {.enabled = entry.enabled, .checked = entry.checked});
    } else {
      auto& sub = static_cast<Window::BaseMenu&>(menu.insertSubMenu(entry.text));
      insertEntries(sub, entry.subMenu);
      if (!entry.enabled) {
        const int position = menu.getSubMenuPosition(sub.menu);
        Platform::Ui::enableMenuItem(menu.menu, static_cast<Platform::Ui::UINT>(position),
                                     Platform::Ui::MF_BYPOSITION | Platform::Ui::MF_GRAYED);
      }
    }
  }
}

}  // namespace

void SettingComponent::showPopupMenu(const std::vector<Effect::MenuEntry>& entries) {
  Window::PopupMenu menu;
  insertEntries(menu, entries);
  menu.show();
}

}  // namespace Component
