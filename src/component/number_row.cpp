#include "component/number_row.h"

#include <algorithm>

#include "component/effect_setting.h"
#include "component/item_target.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "edit/edit_command.h"
#include "edit/scene.h"
#include "effect/effect_define.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "menu/effect_menu.h"
#include "effect/movement.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/menu.h"

namespace Component {
namespace {

std::wstring decimal(double value) {
  const std::string text = System::formatDecimal(value);
  return std::wstring(text.begin(), text.end());
}

std::wstring menuText(const wchar_t* text) { return Translate::translate(Translate::Table::Menu, text); }

bool hasParams(const Effect::EffectItemNumber& item) {
  return item.movement != nullptr && !item.movement->defaultParams.empty();
}

}  // namespace

EffectItemNumberControl::EffectItemNumberControl(Window::WindowControlContainer& container,
                                                 std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()),
      nameButton(children, marginWidth, 0, headerWidth, -2),
      sliderArea(children, 2 * marginWidth + headerWidth, 0, -marginWidth, -2),
      startSlider(sliderArea, 0, 0, 0),
      endSlider(sliderArea, 0, 0, 0) {
  updateName();
  for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
    slider->onBegin = [this](Control::SliderInputControl&) {
      if (undoService != nullptr) undoService->beginUndo();
      recordUndo();
    };
    slider->onEnd = [this](Control::SliderInputControl&) { endGesture(); };
    const SettingComponent::Options& options = window->options;
    slider->showPosition = options.sliderCursorHidden == 0;
    slider->pinPointer = options.slideMouseHidden != 0;
    slider->hideButtons = options.sliderButtonHidden != 0;
    applyRange(*slider);
    if (item->zeroLabel != nullptr) {
      slider->zeroLabel = translateEffect(item->zeroLabel);
      slider->updateText();
    }
    joinFocusGroup(slider->editBox());
  }
  startSlider.onChange = [this](Control::SliderInputControl& slider) {
    applyValue(std::clamp(sectionIndex, 0, std::max(valueCount - 1, 0)), slider.getValue());
  };
  endSlider.onChange = [this](Control::SliderInputControl& slider) {
    applyValue(std::clamp(sectionIndex + 1, 0, std::max(valueCount - 1, 0)), slider.getValue());
  };
  valueCount = static_cast<std::int32_t>(item->values.size());
  sectionIndex = getSectionIndex();
  updateValue();
}

EffectItemNumberControl::~EffectItemNumberControl() = default;

void EffectItemNumberControl::updateName() {
  std::wstring text = translateEffect(item->name);
  if (hasParams(*item) && !item->getMovementParams().empty()) {
    text += L" : " + decimal(item->getMovementParams().front());
  }
  nameButton.text = text;
  nameButton.onClick = [this](Control::ButtonControl&) { showSectionMenu(); };
  if (item->movement != nullptr && item->movement->timeControl) {
    setIconAction(nameButton, &Control::bitmap(Window::WindowBitmapSet::Clock), L"時間制御を編集",
                  [this] { iconClicked(); });
  } else if (hasParams(*item)) {
    setIconAction(nameButton, &Control::bitmap(Window::WindowBitmapSet::Gear), L"設定値を変更",
                  [this] { iconClicked(); });
  }
}

void EffectItemNumberControl::iconClicked() {
  const std::shared_ptr<Edit::Object> object = window->object;
  if (!object) return;
  if (item->movement != nullptr && item->movement->timeControl) {
    Edit::commandUi().setTimeWindowTarget(object, *item);
  } else if (hasParams(*item)) {
    Edit::EditCommand::showMovementSettingDialog(object, *item);
  }
}

void EffectItemNumberControl::applyRange(Control::SliderInputControl& slider) {
  const double d = item->denominator;
  slider.setRange(item->defaultValue / d, item->minimum / d, item->maximum / d, 1.0 / d);
}

void EffectItemNumberControl::setDisplayConversion(Control::SliderInputControl::Conversion toDisplay,
                                                   Control::SliderInputControl::Conversion fromDisplay,
                                                   double displayStep) {
  for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
    slider->hasConversion = true;
    slider->toDisplay = toDisplay;
    slider->fromDisplay = fromDisplay;
    slider->conversionStep = displayStep;
    applyRange(*slider);
  }
  updateValue();
}

bool EffectItemNumberControl::isPairMode() const {
  const std::int32_t mode = window->options.sectionViewMode;
  return (mode == 2 && valueCount >= 2) || (mode == 1 && valueCount == 2);
}

std::int32_t EffectItemNumberControl::getSectionIndex() const {
  const std::int32_t last = std::max(isPairMode() ? valueCount - 2 : valueCount - 1, 0);
  return std::min(window->sectionIndex, last);
}

void EffectItemNumberControl::updateValue() { showValues(*item); }

void EffectItemNumberControl::showPendingValue(const Effect::EffectItem& copy) {
  const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(&copy);
  if (number == nullptr || number->values.size() != item->values.size()) return;
  Control::paintFrame(*this, [&] {
    showValues(*number);
    startSlider.procPaint();
    endSlider.procPaint();
  });
}

void EffectItemNumberControl::showValues(const Effect::EffectItemNumber& source) {
  const std::int32_t n = static_cast<std::int32_t>(source.values.size());
  const double d = source.denominator;
  const auto at = [&](std::int32_t index) {
    return source.values[static_cast<std::size_t>(source.clampValueIndex(index))];
  };
  startSlider.startMark = sectionIndex == 0;
  startSlider.endMark = sectionIndex + 1 == n;
  startSlider.setValue(at(sectionIndex) / d);
  if (!isPairMode()) return;
  endSlider.startMark = sectionIndex + 1 == 0;
  endSlider.endMark = sectionIndex + 2 == n;
  endSlider.setValue(at(std::max(sectionIndex + 1, 0)) / d);
}

void EffectItemNumberControl::onSectionChanged() {
  const std::int32_t index = getSectionIndex();
  if (index == sectionIndex) return;
  sectionIndex = index;
  Control::paintFrame(*this, [this] {
    updateValue();
    startSlider.procPaint();
    endSlider.procPaint();
  });
}

void EffectItemNumberControl::procMove() {
  if (isPairMode()) {
    const std::int32_t width = fullRect.width - 3 * marginWidth - headerWidth;
    const std::int32_t half = std::max(width / 2 - 1, 1);
    startSlider.anchorLeft = 0;
    startSlider.anchorRight = half;
    endSlider.anchorLeft = -half;
    endSlider.anchorRight = 0;
    endSlider.visible = true;
  } else {
    startSlider.anchorLeft = 0;
    startSlider.anchorRight = 0;
    endSlider.visible = false;
  }
  children.updateLayout();
}

void EffectItemNumberControl::applyValue(std::int32_t index, double value) {
  const EffectItemTarget own{window->object, effect, item};
  std::vector<std::pair<std::shared_ptr<Effect::EffectBase>, Effect::EffectItemNumber*>> linked;
  for (auto& [linkedEffect, other] : linkedItems(*item)) {
    auto* number = dynamic_cast<Effect::EffectItemNumber*>(other);
    if (number != nullptr && typeid(*other) == typeid(*item)) linked.emplace_back(linkedEffect, number);
  }
  queueChange(*item, index, [own, linked = std::move(linked), index, value](Edit::UpdateSection& section) {
    auto& number = *own.get<Effect::EffectItemNumber>();
    number.setValue(value, index);
    own.notifyChanged(section);
    for (const auto& [linkedEffect, other] : linked) {
      if (other->movement == number.movement && other->values.size() == number.values.size())
        other->setValue(value, index);
    }
  });
}

void EffectItemNumberControl::recordUndo() {
  pushUndo(effect);
  if (editService->getCurrentScene()->selection.objects.empty()) return;
  for (const std::shared_ptr<Effect::EffectBase>& linked : getLinkedEffects()) pushUndo(linked);
}

void EffectItemNumberControl::showSectionMenu() {
  const std::shared_ptr<Edit::Object> object = window->object;
  Effect::EffectService* registry = Effect::EffectService::Get();
  if (!object || registry == nullptr) return;
  Effect::EffectItemNumber* target = item;
  Window::PopupMenu menu;
  Menu::addMovementMenuItems(menu, object, *target);
  const Effect::MovementBase* movement = target->movement;
  if (movement != nullptr) {
    bool separated = false;
    const auto flag = [&](const wchar_t* text, std::int32_t bit) {
      if (!separated) menu.insertSeparator();
      separated = true;
      menu.insertItem(text, [object, target, bit] { Edit::EditCommand::toggleMovementFlag(object, *target, bit); },
                      {true, (target->flags & static_cast<std::uint32_t>(bit)) != 0});
    };
    if (movement->startFlag >= 0) flag(L"加速", 1);
    if (movement->endFlag >= 0) flag(L"減速", 2);
    if (movement->valueCount < 0 && (movement->twoPoint == 0 || movement->twoPoint == 1)) flag(L"中間点無視", 4);
    if (hasParams(*target)) {
      menu.insertSeparator();
      const std::vector<double>& params = target->getMovementParams();
      // The words are translated before the value joins them: the whole
      // text is in no table.
      menu.insertItem(menuText(L"設定") + L" : " + decimal(params.empty() ? 0.0 : params.front()),
                      [object, target] { Edit::EditCommand::showMovementSettingDialog(object, *target); }, {});
    }
  }
  if (Effect::EffectItemNumberGroup* group = target->group) {
    menu.insertSeparator();
    menu.insertItem(menuText(L"グループ化") + L" " + group->getDisplayName(),
                    [object, group, target] { Edit::EditCommand::toggleMovementGroup(object, *group, *target); },
                    {true, group->linked});
  }
  menu.show();
}

}  // namespace Component
