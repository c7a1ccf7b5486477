// The rows that the items of effects ask the settings window for.
#include "component/basic_rows.h"
#include "component/number_row.h"
#include "component/select_rows.h"
#include "component/setting_component.h"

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

}  // namespace Component
