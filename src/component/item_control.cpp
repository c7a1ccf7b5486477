#include "component/item_control.h"

#include <algorithm>

#include "component/effect_setting.h"
#include "component/item_target.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/tooltip.h"

namespace Component {
namespace {

std::int32_t layoutValue(const char* key, std::int32_t fallback) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->layoutSection.getValue(key).toInt(fallback) : fallback;
}

}  // namespace

std::int32_t rowHeight() { return Setting::settingItemHeight + 2; }

void joinFocusGroup(Control::EditFocusGroup& box) {
  Control::EditFocusGroup::Group& group = EffectSetting::getFocusGroup();
  if (!group) return;
  group->push_back(&box);
  box.focusGroup = group;
}

namespace {

class IconAction : public Control::TextIconButtonControl::IconControl {
 public:
  IconAction(std::wstring tip, std::function<void()> run) : tooltip(std::move(tip)), action(std::move(run)) {}
  void procLButtonDown(std::int32_t, std::int32_t) override {
    if (mouseService != nullptr) mouseService->markPressed();
    if (action) action();
  }
  void procMouseHover() override {
    if (!tooltip.empty()) Window::ToolTips::showAtCursor(tooltip, -1);
  }
  std::wstring tooltip;
  std::function<void()> action;
};

}  // namespace

void setIconAction(Control::TextIconButtonControl& button, Platform::D2d::Bitmap* bitmap, std::wstring tooltip,
                   std::function<void()> action) {
  button.icon = bitmap;
  button.iconControl = std::make_unique<IconAction>(std::move(tooltip), std::move(action));
  button.procMove();
}

std::wstring translateEffect(const std::wstring& text) {
  return Translate::translate(Translate::Table::Effect, text.c_str());
}

EffectItemBaseControl::EffectItemBaseControl(Window::WindowControlContainer& container,
                                             std::shared_ptr<Effect::EffectBase>& owner, std::int32_t height)
    : WindowControlRenderTarget(container, 0, 0, 0, height),
      effect(owner),
      window(SettingComponent::Get()),
      undoService(Undo::UndoService::Get()),
      headerWidth(layoutValue("SettingItemHeaderWidth", 96)),
      marginWidth(layoutValue("SettingItemMarginWidth", 4)),
      children(&fullRect, &visibleRect, container.depth + 1),
      valueArea(children, marginWidth, 0, -marginWidth, -2) {}

EffectItemBaseControl::~EffectItemBaseControl() {
  hoverHandler = nullptr;
  pressHandler = nullptr;
}

void EffectItemBaseControl::updateFile(const std::wstring&) {
  throw System::makeException("Component::EffectItemBaseControl::updateFile", "not implement.");
}

void EffectItemBaseControl::updatePosition() {
  WindowControl::updatePosition();
  const Window::Rect r = fullRect;
  const auto at = [&](float fraction) {
    return r.x + static_cast<std::int32_t>(static_cast<float>(r.width) * fraction);
  };
  setRect(at(startFraction), r.y, at(endFraction), r.y + r.height);
}

void EffectItemBaseControl::procMove() { children.updateLayout(); }

void EffectItemBaseControl::procLButtonDown(std::int32_t, std::int32_t) {
  if (!pressHandler) return;
  if (mouseService != nullptr) {
    mouseService->markPressed();
    mouseService->dragging = true;
    mouseService->thresholdPassed = true;
  }
  pressHandler();
}

void EffectItemBaseControl::procMouseHover() {
  if (hoverHandler) hoverHandler();
}

void EffectItemBaseControl::paintBackground() {
  using Control::WindowBrushSet;
  // The colours are translucent: start again from the panel's look.
  fill(Control::brush(WindowBrushSet::Background));
  fill(Control::brush(WindowBrushSet::Grouping));
  if (EffectSettingSelect::selected == effect.get()) {
    fillRectangle(2, 2, static_cast<float>(fullRect.width - 2), static_cast<float>(fullRect.height - 2),
                  Control::brush(WindowBrushSet::GroupingSelect));
    return;
  }
  if (hovered) fill(Control::brush(WindowBrushSet::GroupingHover));
}

void EffectItemBaseControl::paintHover() {
  if (!pressHandler) return;
  Control::paintFrame(*this, [this] {
    paintBackground();
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

void EffectItemBaseControl::procPaint() {
  Control::paintFrame(*this, [this] {
    if (hovered && pressHandler) paintBackground();
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

void EffectItemBaseControl::applyItemState() {
  const Effect::EffectItem* item = getItem();
  const bool on = item == nullptr || item->enabled;
  if (enabled == on) return;
  setEnabled(on);
  for (Window::WindowControl* child : children.children) child->setEnabled(on);
  procPaint();
}

std::vector<std::shared_ptr<Effect::EffectBase>> EffectItemBaseControl::getLinkedEffects() const {
  std::vector<std::shared_ptr<Effect::EffectBase>> linked;
  const std::shared_ptr<Edit::Object>& shown = window->object;
  if (!shown || editService == nullptr || !editService->getCurrentScene()) return linked;
  const Effect::EffectBase* own = effect.get();
  const std::int32_t index = Edit::EffectManager::findEffectIndex(
      shown->effects, [own](const std::shared_ptr<Effect::EffectBase>& e) { return e.get() == own; });
  if (index < 0) return linked;
  for (const std::shared_ptr<Edit::Object>& other : editService->getCurrentScene()->selection.objects) {
    if (other == shown || static_cast<std::size_t>(index) >= other->effects.size()) continue;
    const std::shared_ptr<Effect::EffectBase>& candidate = other->effects[static_cast<std::size_t>(index)];
    if (candidate->name == own->name) linked.push_back(candidate);
  }
  return linked;
}

std::vector<std::pair<std::shared_ptr<Effect::EffectBase>, Effect::EffectItem*>> EffectItemBaseControl::linkedItems(
    const Effect::EffectItem& item) const {
  std::vector<std::pair<std::shared_ptr<Effect::EffectBase>, Effect::EffectItem*>> result;
  const auto& own = effect->items;
  const auto at = std::find(own.begin(), own.end(), &item);
  if (at == own.end()) return result;
  const std::size_t position = static_cast<std::size_t>(at - own.begin());
  for (const std::shared_ptr<Effect::EffectBase>& linked : getLinkedEffects()) {
    if (position >= linked->items.size()) continue;
    Effect::EffectItem* other = linked->items[position];
    if (other->type == item.type && other->name == item.name) result.emplace_back(linked, other);
  }
  return result;
}

void EffectItemBaseControl::enablePathTooltip() {
  hoverHandler = [this] {
    Effect::NotifyEvent event;
    event.code = Effect::kNotifyShowInformation;
    event.effect = effect;
    effect->notifyEvent(event);
  };
}

Edit::UpdateSection EffectItemBaseControl::openChange(bool record) {
  Edit::UpdateSection section = editService->beginUpdate();
  section.timeWindow = true;
  section.objectListeners = true;
  section.target = window->object;
  if (record) {
    section.recordUndo();
    pushUndo(effect);
  }
  return section;
}

void EffectItemBaseControl::notifyChanged(Edit::UpdateSection& section, Effect::EffectItem& item) {
  EffectItemTarget{window->object, effect, &item}.notifyChanged(section);
}

void EffectItemBaseControl::pushUndo(const std::shared_ptr<Effect::EffectBase>& target) {
  if (undoService != nullptr) undoService->pushEffectUndoUpdate(target);
}

void EffectItemBaseControl::beginGesture() {
  if (undoService == nullptr) return;
  undoService->beginUndo();
  pushUndo(effect);
  if (editService->getCurrentScene()->selection.objects.empty()) return;
  for (const std::shared_ptr<Effect::EffectBase>& linked : getLinkedEffects()) pushUndo(linked);
}

void EffectItemBaseControl::queueChange(const Effect::EffectItem& item, std::int32_t index,
                                        std::function<void(Edit::UpdateSection&)> edit) {
  editService->queueUpdate({&item, index}, [object = window->object, kept = effect,
                                            edit = std::move(edit)](Edit::UpdateSection& section) {
    section.timeWindow = true;
    section.objectListeners = true;
    section.target = object;
    edit(section);
  });
}

void EffectItemBaseControl::endGesture() {
  // The undo step holds the last value, once it is written.
  if (editService != nullptr) {
    editService->endGesture();
  } else if (undoService != nullptr && undoService->recording) {
    undoService->commitUndo();
  }
}

}  // namespace Component
