#include "component/time_setting.h"

#include <algorithm>

#include "component/item_control.h"
#include "control/widget_paint.h"
#include "dialog/input_dialogs.h"
#include "dialog/message_box.h"
#include "edit/scene.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/movement.h"
#include "effect/movement_params.h"
#include "menu/effect_menu.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/string_util.h"
#include "system/translate_service.h"
#include "window/menu.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {
namespace {

using Control::WindowBrushSet;

bool isTimeControl(const Effect::EffectItem* item) {
  const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item);
  return number != nullptr && number->type == Effect::kItemNumber && number->movement != nullptr &&
         number->movement->timeControl;
}

}  // namespace

// The header.

EffectTimeSettingHeader::EffectTimeSettingHeader(EffectTimeSettingComponent& owner,
                                                 Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, owner.headerHeight),
      window(owner),
      children(&fullRect, &visibleRect, container.depth + 1),
      icon(children, 2, 2, owner.headerHeight - 4, owner.headerHeight - 4),
      buttonArea(children, -2 * owner.headerHeight, 2, 0, -2),
      presetButton(buttonArea, 0, 0, owner.headerHeight - 4, 0),
      closeButton(buttonArea, owner.headerHeight, 0, owner.headerHeight - 4, 0),
      titleArea(children, owner.headerHeight + 2, 0, -2 * owner.headerHeight, 0),
      title(titleArea, 0, 0, 0, 0, L"", Control::TextControl::Alignment::Left) {
  icon.bitmap = &Control::bitmap(Window::WindowBitmapSet::Clock);
  presetButton.icon = &Control::Shapes::kPlus;
  presetButton.tooltip = L"制御点のプリセットを読込";
  presetButton.onClick = [this](Control::ButtonControl&) { window.showPresetMenu(); };
  closeButton.icon = &Control::Shapes::kClear;
  closeButton.onClick = [this](Control::ButtonControl&) { window.windowService->hideClient(window); };
}

void EffectTimeSettingHeader::procLButtonDown(std::int32_t, std::int32_t) {
  if (mouseService != nullptr) mouseService->markPressed();
  window.showTargetMenu();
}

void EffectTimeSettingHeader::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(WindowBrushSet::Background));
    const std::size_t background = hovered ? WindowBrushSet::GroupingSelect : WindowBrushSet::Grouping;
    fill(Control::brush(background));
    presetButton.background = closeButton.background = &Control::brush(background);
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

// The window.

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : WindowClientRenderTarget("Window.setting.time", L"時間制御編集", {0.5f, 0.7f, 0.8f, 1, 3, false}),
      headerHeight(Setting::settingItemHeight),
      children(&bounds, &bounds, 100),
      header(*this, children),
      curve(*this, children),
      alive_(std::make_shared<EffectTimeSettingComponent*>(this)) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }
  curve.anchorTop = headerHeight;
  // The header, and a curve that can still be dragged point by point.
  minimumSize = {10 * headerHeight, 6 * headerHeight};
  header.title.text = Translate::translate(Translate::Table::Menu, L"時間制御");
  header.title.textBrush = &Control::brush(WindowBrushSet::TextDisable);
  installed_.install(Edit::neighbours().time, static_cast<Edit::TimeSettingWindow*>(this));
  registerListeners();
  instance_ = this;
}

EffectTimeSettingComponent::~EffectTimeSettingComponent() {
  *alive_ = nullptr;
  if (instance_ == this) instance_ = nullptr;
}

void EffectTimeSettingComponent::registerListeners() {
  if (eventService == nullptr) return;
  std::shared_ptr<EffectTimeSettingComponent*> alive = alive_;
  eventService->onChangeFocusObject.add([alive](Event::ObjectRef object) {
    if (*alive != nullptr) (*alive)->retargetFromFocus(object);
  });
  eventService->onChangeFrame.add([alive](int frame) {
    if (*alive != nullptr) (*alive)->curve.setFramePosition(frame);
  });
  eventService->onChangeScene.add([alive](int) {
    EffectTimeSettingComponent* self = *alive;
    if (self == nullptr || self->editService == nullptr || !self->editService->getCurrentScene()) return;
    const Edit::Scene& scene = *self->editService->getCurrentScene();
    self->retargetFromFocus(scene.focusObject);
    self->curve.setFramePosition(scene.currentFrame);
  });
}

void EffectTimeSettingComponent::show() { windowService->showClient(*this); }

void EffectTimeSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object,
                                           Effect::EffectItemNumber& item) {
  if (!object) return;
  for (const auto& effect : object->effects) {
    if (std::find(effect->items.begin(), effect->items.end(), &item) == effect->items.end()) continue;
    curve.setTarget(object, effect, &item);
    updateHeader();
    show();
    return;
  }
}

void EffectTimeSettingComponent::retargetFromFocus(const std::shared_ptr<Edit::Object>& object) {
  if (isVisible() && object && !object->effects.empty()) {
    std::size_t index = object->effects.front()->kind == Effect::kInput && object->effects.size() > 1 ? 1 : 0;
    const std::shared_ptr<Effect::EffectBase>& effect = object->effects[index];
    for (Effect::EffectItem* item : effect->items) {
      if (!isTimeControl(item)) continue;
      curve.setTarget(object, effect, static_cast<Effect::EffectItemNumber*>(item));
      updateHeader();
      return;
    }
  }
  if (curve.clearTarget()) updateHeader();
}

std::wstring EffectTimeSettingComponent::getTargetLabel(const EffectItemTarget& target) {
  const auto* number = target.get<Effect::EffectItemNumber>();
  std::wstring names;
  const Effect::EffectItemNumberGroup* group = number->group;
  if (group != nullptr && group->linked) {
    const auto& members = group->members;
    const auto start = std::find(members.begin(), members.end(), number);
    const std::size_t first = start == members.end() ? 0 : static_cast<std::size_t>(start - members.begin());
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (k > 0) names += L",";
      names += translateEffect(members[(first + k) % members.size()]->name);
    }
  } else {
    names = translateEffect(number->name);
  }
  return EffectItemTarget::getEffectLabel(target.object.get(), *target.effect) + L" [" + names + L"]";
}

void EffectTimeSettingComponent::updateHeader() {
  if (curve.hasTarget()) {
    header.title.text = getTargetLabel({curve.object, curve.effect, curve.item}) + L" " +
                        translateEffect(curve.item->movement != nullptr ? curve.item->movement->name : L"");
    header.title.textBrush = &Control::brush(WindowBrushSet::Text);
  } else {
    header.title.text = Translate::translate(Translate::Table::Menu, L"時間制御");
    header.title.textBrush = &Control::brush(WindowBrushSet::TextDisable);
  }
  header.procPaint();
}

std::vector<EffectItemTarget> EffectTimeSettingComponent::listTimeControlTargets(
    const std::shared_ptr<Edit::Object>& object) const {
  std::vector<EffectItemTarget> targets;
  if (!object) return targets;
  for (const auto& effect : object->effects) {
    for (Effect::EffectItem* item : effect->items) {
      if (!isTimeControl(item)) continue;
      auto* number = static_cast<Effect::EffectItemNumber*>(item);
      const Effect::EffectItemNumberGroup* group = number->group;
      if (group != nullptr && group->linked && group->members.size() > 1 && group->members.front() != number) continue;
      targets.push_back({object, effect, number});
    }
  }
  return targets;
}

void EffectTimeSettingComponent::showTargetMenu() {
  const std::shared_ptr<Edit::Scene>& scene = editService->getCurrentScene();
  if (!scene || !scene->focusObject) {
    Window::ToolTips::showAtCursor(L"設定対象のオブジェクトをフォーカスすると表示されます", 3000);
    return;
  }
  const std::vector<EffectItemTarget> targets = listTimeControlTargets(scene->focusObject);
  if (targets.empty()) {
    Window::ToolTips::showAtCursor(L"時間制御の設定対象の項目がありません", 3000);
    return;
  }
  Window::PopupMenu menu;
  for (const EffectItemTarget& target : targets) {
    menu.insertItem(getTargetLabel(target), [this, target] {
      curve.setTarget(target.object, target.effect, target.get<Effect::EffectItemNumber>());
      updateHeader();
    }, {true, target.item == curve.item, true});
  }
  menu.show();
}

void EffectTimeSettingComponent::showPresetMenu() {
  Effect::EffectService* registry = Effect::EffectService::Get();
  if (!curve.hasTarget() || registry == nullptr) {
    Window::ToolTips::showAtCursor(L"時間制御の設定対象を選択すると表示されます", 3000);
    return;
  }
  Window::PopupMenu menu;
  Menu::SubMenuCache folders;
  for (Effect::MovementParamsDefine* preset : registry->movementParams.getMovementParamsList()) {
    if (preset->hide != 0) continue;
    const std::vector<double> values = preset->values;
    Menu::getLabelSubMenu(Menu::getDefineLabel(*preset), menu, folders)
        .insertItem(preset->getDisplayName(), [this, values] { curve.setControlPoints(values); }, {});
  }
  menu.insertSeparator();
  menu.insertItem(L"現在の設定でプリセットを作成", [this] { createPreset(); }, {});
  menu.show();
}

void EffectTimeSettingComponent::createPreset() {
  Effect::EffectService* registry = Effect::EffectService::Get();
  if (registry == nullptr) return;
  Effect::MovementParamsManager& presets = registry->movementParams;
  const std::vector<std::wstring> labels = presets.getLabelList();
  std::wstring path;
  for (;;) {
    Dialog::InputNameLabelDialog dialog(L"プリセットを作成 - 時間制御");
    if (!dialog.open(L"プリセット名", presetName, presetLabel, labels)) return;
    path = System::FileName::joinPath(L"%Default%", presetName + L".params");
    System::FileName::expandVariable(path);
    if (!System::File::exists(path) ||
        Dialog::showConfirm(L"同名のプリセットが存在しています\n上書きしますか？")) {
      break;
    }
  }
  try {
    Effect::MovementParamsDefine::saveMovementParamsFile(path, curve.getControlPoints());
  } catch (const std::exception&) {
    Dialog::showError(L"プリセットの保存に失敗しました");
  }
  presets.loadMovementParams();
  if (Effect::MovementParamsDefine* added = presets.find(presetName)) added->label = presetLabel;
}

void EffectTimeSettingComponent::procMove() { children.updateLayout(); }

void EffectTimeSettingComponent::procPaint() {
  if (!isVisible() || bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  header.procPaint();
  curve.procPaint();
}

void EffectTimeSettingComponent::addMenuItems(Window::MenuBuilder& menu) {
  Window::MenuBuilder& options = menu.insertSubMenu(L"オプション");
  options.insertItem(L"中間点の位置を表示", [this] {
    displaySectionPosition = displaySectionPosition == 0 ? 1 : 0;
    curve.procPaint();
  }, {true, displaySectionPosition != 0});
  options.insertItem(L"時間制御の設定対象へ変更した時にウィンドウを表示", [this] {
    showWindowTargetMovement = showWindowTargetMovement == 0 ? 1 : 0;
  }, {true, showWindowTargetMovement != 0});
  WindowClientRenderTarget::addMenuItems(menu);
}

}  // namespace Component
