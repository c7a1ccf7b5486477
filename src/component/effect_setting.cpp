#include "component/effect_setting.h"

#include <algorithm>

#include "component/item_control.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "edit/scene.h"
#include "menu/effect_menu.h"
#include "system/setting_values.h"
#include "undo/undo_service.h"
#include "window/tooltip.h"

namespace Component {
namespace {

using Cursor = Window::WindowMouseService;
using Control::WindowBrushSet;

const Platform::D2d::Point2F kDownPoints[3] = {{0.2f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.75f}};
const Platform::D2d::Point2F kRightPoints[3] = {{0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f}};
const Media::Shape kDown{kDownPoints};
const Media::Shape kRight{kRightPoints};
// The object type of a scene change, whose controls switch among themselves.
constexpr std::uint8_t kSceneChangeObjectType = 5;

}  // namespace

void EffectSettingSelect::clear() {
  if (selected == nullptr) return;
  SettingComponent* window = SettingComponent::Get();
  EffectSetting* panel = window != nullptr ? window->findPanel(selected) : nullptr;
  selected = nullptr;
  if (panel == nullptr) return;
  panel->selected = false;
  panel->procPaint();
}

// The header.

EffectSettingHeader::EffectSettingHeader(EffectSetting& owner, Window::WindowControl& parent)
    : WindowControlRenderTarget(parent, 0, 2, 0, 0),
      panel(owner),
      children(&fullRect, &visibleRect, depth),
      foldButton(children, 0, 0, Setting::settingItemHeight, 0),
      switchArea(children, 0, 4, 0, -2),
      title(switchArea, Setting::settingItemHeight, 0, 0, 0, L"", Control::TextControl::Alignment::Trimmed) {
  acceptsContextMenu = true;
  foldButton.onClick = [this](Control::ButtonControl&) { panel.toggleFold(); };
}

template <typename T>
T& EffectSettingHeader::addSwitch(const wchar_t* tooltip) {
  const std::int32_t a = Setting::settingItemHeight;
  const auto k = static_cast<std::int32_t>(switches.size()) + 1;
  auto control = std::make_unique<T>(children, -a * k, 4, a - 6, -2);
  control->tooltip = tooltip;
  T& added = *control;
  switches.push_back(std::move(control));
  title.anchorRight = -a * k;
  return added;
}

void EffectSettingHeader::buildSwitches() {
  Effect::EffectBase& effect = *panel.effect;
  const bool firstObjectPanel = panel.window.object && !panel.window.object->effects.empty() &&
                                panel.window.object->effects.front().get() == &effect &&
                                effect.kind != Effect::kFilter;
  auto& enable = addSwitch<Control::CheckButtonControl>(firstObjectPanel ? L"オブジェクトの表示・非表示"
                                                                         : L"フィルタ効果の有効・無効");
  enable.checked = !effect.disable;
  enable.setCallback([this](Control::CheckButtonControl& c) { panel.setEnable(c.checked); });
  enableSwitch = &enable;
  if (effect.media != Effect::kAudio) {
    auto& lock = addSwitch<Control::CheckBitmapButtonControl>(L"プレビュー編集の操作をロック");
    lock.checkedBitmap = &Control::bitmap(Window::WindowBitmapSet::LockClosed);
    lock.uncheckedBitmap = &Control::bitmap(Window::WindowBitmapSet::LockOpen);
    lock.checked = effect.lock;
    lock.setCallback([this](Control::CheckButtonControl& c) { panel.setLock(c.checked); });
    lockSwitch = &lock;
  }
  const Effect::EffectBase* second = panel.second.get();
  if (effect.kind == Effect::kFilter) {
    addSameLabelSwitch(L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます", &Menu::addSameLabelFilterMenuItems);
  }
  if (second != nullptr) {
    addSameLabelSwitch(L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます", &Menu::addSameLabelInputMenuItems);
  }
  if (effect.kind == Effect::kControl && effect.objectType == kSceneChangeObjectType) {
    addSameLabelSwitch(L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます", &Menu::addSameLabelControlMenuItems);
  }
  if (second != nullptr && second->hasVideo() && std::wstring(second->name) != L"基本出力") {
    auto& clipping = addSwitch<Control::CheckBitmapButtonControl>(
        L"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする");
    clipping.checkedBitmap = &Control::bitmap(Window::WindowBitmapSet::ClippingWhite);
    clipping.uncheckedBitmap = &Control::bitmap(Window::WindowBitmapSet::ClippingGrey);
    clipping.checked = panel.window.object && panel.window.object->clipping;
    clipping.setCallback([this](Control::CheckButtonControl& c) { panel.setClipping(c.checked); });
    auto& camera = addSwitch<Control::CheckBitmapButtonControl>(L"カメラ制御の対象");
    camera.checkedBitmap = &Control::bitmap(Window::WindowBitmapSet::CameraWhite);
    camera.uncheckedBitmap = &Control::bitmap(Window::WindowBitmapSet::CameraGrey);
    camera.checked = panel.window.object && panel.window.object->camera;
    camera.setCallback([this](Control::CheckButtonControl& c) { panel.setCamera(c.checked); });
  }
  std::wstring text = translateEffect(effect.name);
  if (second != nullptr) text += L" [" + translateEffect(second->name) + L"]";
  title.text = text;
}

void EffectSettingHeader::addSameLabelSwitch(const wchar_t* tooltip, SameLabelFill fill) {
  auto& button = addSwitch<Control::BitmapButtonControl>(tooltip);
  button.bitmap = &Control::bitmap(Window::WindowBitmapSet::Repeat);
  button.onClick = [this, fill](Control::ButtonControl&) { panel.showSameLabelMenu(fill); };
}

void EffectSettingHeader::setFolded(bool folded) { foldButton.icon = folded ? &kRight : &kDown; }

void EffectSettingHeader::procLButtonDown(std::int32_t x, std::int32_t y) {
  // The press belongs to the panel, in its coordinates.
  if (mouseService != nullptr) mouseService->captured = &panel;
  panel.procLButtonDown(x + hitRect->x - panel.hitRect->x, y + hitRect->y - panel.hitRect->y);
}

void EffectSettingHeader::procContextMenu(std::int32_t x, std::int32_t y) { panel.procContextMenu(x, y); }

void EffectSettingHeader::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(WindowBrushSet::Background));
    fill(Control::brush(WindowBrushSet::Grouping));
    const std::size_t background = panel.selected ? WindowBrushSet::GroupingSelect
                                   : hovered      ? WindowBrushSet::GroupingHover
                                                  : WindowBrushSet::Grouping;
    foldButton.background = &Control::brush(background);
    for (const auto& control : switches) {
      if (auto* check = dynamic_cast<Control::CheckButtonControl*>(control.get())) {
        check->background = &Control::brush(background);
      } else if (auto* plain = dynamic_cast<Control::BitmapButtonControl*>(control.get())) {
        plain->background = &Control::brush(background);
      }
    }
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

// The panel.

EffectSetting::EffectSetting(SettingComponent& owner, Window::WindowControlContainer& container,
                             std::shared_ptr<Effect::EffectBase> first, std::shared_ptr<Effect::EffectBase> paired)
    : WindowControlRenderTarget(container, 0, 0, 0, 0),
      window(owner),
      undoService(Undo::UndoService::Get()),
      effect(std::move(first)),
      second(std::move(paired)),
      children(&fullRect, &visibleRect, container.depth + 1),
      headerArea(children, 0, 0, 0, Setting::settingItemHeight + 4),
      separator(headerArea, 0, 0, 0, 2),
      header(*this, headerArea) {
  separator.fillBrush = &Control::brush(WindowBrushSet::Background);
  acceptsContextMenu = true;
  acceptsDrop = true;
  effect->updateItemState();
  header.buildSwitches();
  rebuildItems();
  effect->initSettingControl(*this);
}

EffectSetting::~EffectSetting() {
  rows.clear();
  if (EffectSettingSelect::selected == effect.get()) EffectSettingSelect::selected = nullptr;
}

Control::EditFocusGroup::Group& EffectSetting::getFocusGroup() {
  static Control::EditFocusGroup::Group group;
  return group;
}

void EffectSetting::rebuildItems() {
  rows.clear();
  header.setFolded(effect->hide);
  if (effect->hide) return;
  getFocusGroup() = std::make_shared<std::vector<Control::EditFocusGroup*>>();
  const auto build = [this](std::shared_ptr<Effect::EffectBase>& owner) {
    for (Effect::EffectItem* item : owner->items) {
      if (auto row = item->createControl(children, owner)) {
        row->applyItemState();
        rows.push_back(std::move(row));
      }
    }
  };
  if (effect->kind == Effect::kInput && second) build(second);
  build(effect);
  getFocusGroup().reset();
}

EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const {
  for (const auto& row : rows) {
    if (row->getItem() == item) return row.get();
  }
  return nullptr;
}

void EffectSetting::refresh() {
  if (header.enableSwitch != nullptr) header.enableSwitch->checked = !effect->disable;
  if (header.lockSwitch != nullptr) header.lockSwitch->checked = effect->lock;
  for (const auto& row : rows) {
    row->applyItemState();
    row->updateValue();
  }
}

std::size_t EffectSetting::panelIndex() const {
  for (std::size_t i = 0; i < window.panels.size(); ++i) {
    if (window.panels[i].get() == this) return i;
  }
  return window.panels.size();
}

bool EffectSetting::isFirstPanel() const { return panelIndex() == 0; }

std::int32_t EffectSetting::chainIndex() const {
  if (!window.object) return -1;
  const Effect::EffectBase* own = effect.get();
  return Edit::EffectManager::findEffectIndex(
      window.object->effects, [own](const std::shared_ptr<Effect::EffectBase>& e) { return e.get() == own; });
}

bool EffectSetting::isFilterAt(std::int32_t index) const {
  if (!window.object || index < 0 || static_cast<std::size_t>(index) >= window.object->effects.size()) return false;
  return window.object->effects[static_cast<std::size_t>(index)]->kind == Effect::kFilter;
}

void EffectSetting::select() {
  EffectSettingSelect::selected = effect.get();
  selected = true;
  procPaint();
}

// Dragging.

void EffectSetting::procLButtonDown(std::int32_t x, std::int32_t y) {
  const std::int32_t index = chainIndex();
  draggable_ = effect->kind == Effect::kFilter && (isFilterAt(index - 1) || isFilterAt(index + 1));
  pressY_ = y;
  pressTop_ = fullRect.y;
  if (mouseService != nullptr) {
    mouseService->beginDrag(x, y, Cursor::cursor(draggable_ ? Cursor::CursorScrollNS : Cursor::CursorNo));
  }
  if (draggable_ && !selected) {
    EffectSettingSelect::clear();
    select();
  }
}

void EffectSetting::procMouseDrag(std::int32_t, std::int32_t dy) {
  if (draggable_ && selected) dragSwap(dy);
}

void EffectSetting::dragSwap(std::int32_t dy) {
  // Both directions measure from the panel's top edge: a swap happens once
  // the pointer passed half the neighbour plus 4 pixels.
  const std::int32_t d = dy - (fullRect.y - pressTop_);
  const std::size_t index = panelIndex();
  const std::int32_t chain = chainIndex();
  bool up = false;
  if (index > 0 && index < window.panels.size() && isFilterAt(chain - 1) &&
      d < -(window.panels[index - 1]->fullRect.height / 2) - 4) {
    up = true;
  } else if (index + 1 < window.panels.size() && isFilterAt(chain + 1) &&
             d > window.panels[index + 1]->fullRect.height / 2 + 4) {
    up = false;
  } else {
    return;
  }
  {
    Edit::UpdateSection section = window.edit()->beginUpdate();
    if (!dragUndoOpen && undoService != nullptr) {
      undoService->beginUndo();
      undoService->pushObjectUndoEffect(window.object);
      dragUndoOpen = true;
    }
    if (up) {
      window.object->moveUpEffect(effect.get());
    } else {
      window.object->moveDownEffect(effect.get());
    }
  }
  window.swapPanels(up ? index - 1 : index);
}

void EffectSetting::procCaptureLost() {
  if (dragUndoOpen) {
    dragUndoOpen = false;
    if (undoService != nullptr) undoService->commitUndo();
    if (window.events() != nullptr) window.events()->onUpdateObject(nullptr);
  }
  EffectSettingSelect::clear();
}

// Files.

EffectItemBaseControl* EffectSetting::fileRow() const {
  for (const auto& row : rows) {
    const Effect::EffectItem* item = row->getItem();
    if (item != nullptr && (item->type == Effect::kItemFile || item->type == Effect::kItemFigure)) return row.get();
  }
  return nullptr;
}

bool EffectSetting::procDragOver(std::int32_t, std::int32_t, Window::DropInfo& info) {
  EffectItemBaseControl* row = fileRow();
  if (row == nullptr || info.files.empty()) return false;
  Effect::EffectBase& owner = *row->effect;
  if (!owner.isSupportedFile(info.files.front())) return false;
  Window::ToolTips::showAtCursor(L"ファイルを設定", -1);
  return true;
}

bool EffectSetting::procDrop(std::int32_t x, std::int32_t y, Window::DropInfo& info) {
  if (!procDragOver(x, y, info)) return false;
  fileRow()->updateFile(info.files.front());
  return true;
}

// Painting.

void EffectSetting::procPaint() {
  Control::paintFrame(*this, [this] {
    fill(Control::brush(WindowBrushSet::Background));
    fill(Control::brush(selected ? WindowBrushSet::GroupingSelect : WindowBrushSet::Grouping));
    for (Window::WindowControl* child : children.children) child->procPaint();
    if (selected) {
      drawRectangle(0, 0, static_cast<float>(fullRect.width), static_cast<float>(fullRect.height),
                    Control::brush(WindowBrushSet::BorderFocus), 2);
    }
  });
}

}  // namespace Component
