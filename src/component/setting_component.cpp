#include "component/setting_component.h"

#include <algorithm>

#include "component/effect_setting.h"
#include "component/item_control.h"
#include "component/setting_header.h"
#include "control/slider_input.h"
#include "control/widget_paint.h"
#include "dialog/dialog_items.h"
#include "dialog/dialog_template.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {
namespace {

constexpr std::int32_t kClientDepth = 100;

std::int32_t layoutValue(const char* key, std::int32_t fallback) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->layoutSection.getValue(key).toInt(fallback) : fallback;
}

void showPathTooltip(const std::wstring& path) { Window::ToolTips::showAtCursor(path, -1); }

void enablePathTooltip(EffectSetting& panel, const Effect::EffectItem& item) {
  if (EffectItemBaseControl* row = panel.findItemControl(&item)) row->enablePathTooltip();
}

}  // namespace

SectionPosition findSectionPosition(const Effect::ObjectTiming& object, std::int32_t frame, std::int32_t viewMode) {
  const std::vector<std::int32_t>& b = object.boundaries;
  const std::int32_t k = static_cast<std::int32_t>(b.size());
  const std::int32_t s = object.start, e = object.end;
  SectionPosition position;
  position.count = k + 1;
  std::int32_t f = 0;
  while (f < k && b[static_cast<std::size_t>(f)] <= frame - s) ++f;
  position.section = position.point = f;
  std::int32_t m = s, length = e - s;
  if (k > 0) {
    if (f == 0) {
      length = b[0];
    } else if (f < k) {
      length = b[static_cast<std::size_t>(f)] - b[static_cast<std::size_t>(f - 1)];
      m = s + b[static_cast<std::size_t>(f - 1)];
    } else {
      length = e - s - b[static_cast<std::size_t>(k - 1)];
      m = s + b[static_cast<std::size_t>(k - 1)];
    }
  }
  if (frame > m + length / 2) {
    position.point = f + 1;
    if (viewMode != 2) position.section = f + 1;
  }
  return position;
}

SettingComponent::SettingComponent()
    : WindowClientRenderTarget("Window.setting", L"オブジェクト設定", {0.8f, 0.3f, 1, 0.7f, 1, true}),
      headerHeight(layoutValue("SettingHeaderHeight", 40)),
      children(&bounds, &bounds, kClientDepth),
      listArea(children, 0, headerHeight, -Setting::scrollBarSize, 0),
      panelContainer(&listArea.fullRect, &listArea.visibleRect, kClientDepth + 2),
      scrollBar(children, -Setting::scrollBarSize, 0, Setting::scrollBarSize),
      alive_(std::make_shared<SettingComponent*>(this)) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }
  header = std::make_unique<SettingHeader>(*this, children);
  // Item names with room for their values, and a few rows below the header.
  minimumSize = {10 * Setting::settingItemHeight, headerHeight + 3 * Setting::settingItemRowPitch};
  acceptsRightButton = true;
  acceptsWheel = true;
  scrollBar.step = 2 * rowHeight();
  scrollBar.onChange = [this](Control::ScrollBarControl&, std::int32_t position) { setScroll(position); };
  applySliderOptions();
  installed_.install(Edit::neighbours().setting, static_cast<Edit::SettingWindow*>(this));
  installed_.install(Effect::neighbours().controls, static_cast<Effect::ItemControlFactory*>(this));
  installed_.install(Effect::neighbours().showPathTooltip, &showPathTooltip);
  installed_.install(Effect::neighbours().enablePathTooltip, &enablePathTooltip);
  registerListeners();
  instance_ = this;
}

SettingComponent::~SettingComponent() {
  *alive_ = nullptr;
  panels.clear();
  if (instance_ == this) instance_ = nullptr;
}

void SettingComponent::registerListeners() {
  if (eventService == nullptr) return;
  std::shared_ptr<SettingComponent*> alive = alive_;
  eventService->onChangeFrame.add([alive](int frame) {
    if (*alive != nullptr) (*alive)->onFrameChanged(frame);
  });
  eventService->onChangeFocusObject.add([alive](Event::ObjectRef focus) {
    if (*alive != nullptr) (*alive)->setObject(focus);
  });
  eventService->onUpdateObject.add([alive](Event::ObjectRef updated) {
    if (*alive != nullptr) (*alive)->onObjectUpdated(updated);
  });
  eventService->onChangeScene.add([alive](int) {
    SettingComponent* self = *alive;
    if (self == nullptr || self->editService == nullptr) return;
    const std::shared_ptr<Edit::Scene>& scene = self->editService->getCurrentScene();
    if (!scene) return;
    self->setObject(scene->focusObject);
    self->onFrameChanged(scene->currentFrame);
  });
}

void SettingComponent::applySliderOptions() {
  Control::SliderInputControl::dragSettings.moveMode = options.sliderMoveMode;
  Control::SliderInputControl::dragSettings.moveRatio = options.sliderMoveRatio;
  Control::SliderInputControl::dragSettings.directMove = options.sliderDirectMove != 0;
}

std::int32_t SettingComponent::sceneFrame() const {
  if (editService == nullptr || !editService->getCurrentScene()) return 0;
  return editService->getCurrentScene()->currentFrame;
}

void SettingComponent::setObject(const std::shared_ptr<Edit::Object>& shown) {
  if (shown == object) return;
  object.reset();
  totalHeight = 0;
  panels.clear();
  scrollPosition = 0;
  currentFrame = sceneFrame();
  if (shown) {
    object = shown;
    computeSectionIndex(currentFrame);
    rebuild();
    layoutPanels();
    applyScroll(0);
  }
  procMove();
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  updateHeader();
  procPaint();
}

void SettingComponent::onFrameChanged(std::int32_t frame) {
  if (!object) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  computeSectionIndex(frame);
  refreshItemSections();
  currentFrame = frame;
  header->gauge.procPaint();
}

void SettingComponent::onObjectUpdated(const std::shared_ptr<Edit::Object>& updated) {
  if (!object || (updated && updated != object)) return;
  if (object->layer == -1) {
    setObject(nullptr);
    return;
  }
  if (panels.empty()) {
    computeSectionIndex(sceneFrame());
    rebuild();
    layoutPanels();
    procMove();
  }
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  if (sectionCount == 0) {
    computeSectionIndex(sceneFrame());
    refreshItemSections();
  }
  updateHeader();
  procPaint();
}

void SettingComponent::computeSectionIndex(std::int32_t frame) {
  if (!object) return;
  const SectionPosition position = findSectionPosition(*object, frame, options.sectionViewMode);
  sectionCount = position.count;
  sectionIndex = position.section;
  pointIndex = position.point;
}

void SettingComponent::updateSectionIndex(std::int32_t frame) {
  if (!object) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  computeSectionIndex(frame);
  refreshItemSections();
  header->gauge.procPaint();
}

void SettingComponent::notifySectionIndex(std::int32_t index) {
  if (eventService != nullptr) eventService->onChangeSelectSection(index);
}

void SettingComponent::rebuild() {
  panels.clear();
  if (!object) return;
  const auto& chain = object->effects;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::shared_ptr<Effect::EffectBase>& effect = chain[i];
    if (effect->kind == Effect::kOutput) continue;
    std::shared_ptr<Effect::EffectBase> second;
    if (effect->kind == Effect::kInput && i + 1 < chain.size() && chain[i + 1]->kind == Effect::kOutput) {
      second = chain[++i];
    }
    panels.push_back(std::make_unique<EffectSetting>(*this, panelContainer, effect, second));
  }
}

void SettingComponent::rebuildPanels() { panels.clear(); }

void SettingComponent::refreshRows() {
  for (const std::unique_ptr<EffectSetting>& panel : panels) panel->refresh();
}

void SettingComponent::showPendingValues(const Effect::EffectBase& effect, const Effect::EffectBase& copy) {
  if (copy.items.size() != effect.items.size()) return;
  for (const std::unique_ptr<EffectSetting>& panel : panels) {
    for (const std::shared_ptr<EffectItemBaseControl>& row : panel->rows) {
      if (row->effect.get() != &effect) continue;
      const auto at = std::find(effect.items.begin(), effect.items.end(), row->getItem());
      if (at != effect.items.end()) row->showPendingValue(*copy.items[static_cast<std::size_t>(at - effect.items.begin())]);
    }
  }
}

void SettingComponent::layoutPanels() {
  std::int32_t y = 0;
  for (const std::unique_ptr<EffectSetting>& panel : panels) {
    std::int32_t r = Setting::settingItemHeight + 4;
    if (!panel->effect->hide) {
      for (const std::shared_ptr<EffectItemBaseControl>& row : panel->rows) {
        row->anchorLeft = 0;
        row->anchorTop = r;
        row->anchorRight = 0;
        if (row->endFraction >= 1.0f) r += row->anchorBottom;
      }
    }
    panel->anchorLeft = 0;
    panel->anchorTop = y;
    panel->anchorRight = 0;
    panel->anchorBottom = r;
    panel->updatePosition();
    panel->procMove();
    y += r;
  }
  totalHeight = y;
}

void SettingComponent::refreshItemSections() {
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  for (const std::unique_ptr<EffectSetting>& panel : panels) {
    for (const std::shared_ptr<EffectItemBaseControl>& row : panel->rows) row->onSectionChanged();
  }
}

void SettingComponent::applyScroll(std::int32_t position) {
  const std::int32_t h = rowHeight(), height = bounds.height;
  const std::int32_t extra = 4 * h < height / 8 ? 4 * h : (height / 8 < h ? h : height / 8);
  const std::int32_t maximum = std::max(0, totalHeight + headerHeight + extra - height);
  position = std::clamp(position, 0, maximum);
  scrollBar.minimum = 0;
  scrollBar.maximum = totalHeight + extra;
  scrollBar.setPosition(position, position + height - headerHeight);
  scrollPosition = position;
  panelContainer.scrollY = position;
  panelContainer.updateLayout();
}

void SettingComponent::setScroll(std::int32_t position) {
  applyScroll(position);
  paintPanels();
}

void SettingComponent::paintBelowPanels() {
  const std::int32_t below = headerHeight + totalHeight - scrollPosition;
  if (below - bounds.height >= 0 || bounds.width <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y + std::max(below, headerHeight),
                  bounds.x + bounds.width - Setting::scrollBarSize, bounds.y + bounds.height, true);
  fill(Control::brush(Control::WindowBrushSet::Background));
}

void SettingComponent::paintPanels() {
  if (bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  paintBelowPanels();
  scrollBar.procPaint();
  for (const std::unique_ptr<EffectSetting>& panel : panels) panel->procPaint();
}

void SettingComponent::procMove() {
  children.updateLayout();
  applyScroll(scrollPosition);
}

void SettingComponent::procPaint() {
  if (bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  header->procPaint();
  paintPanels();
}

void SettingComponent::updateHeader() { header->update(); }

void SettingComponent::procRButtonDown(std::int32_t x, std::int32_t y) {
  dragOrigin = scrollPosition;
  if (mouseService != nullptr) {
    mouseService->beginDrag(x, y, Window::WindowMouseService::cursor(Window::WindowMouseService::CursorSizeAll));
  }
}

void SettingComponent::procMouseDrag(std::int32_t, std::int32_t dy) { setScroll(dragOrigin - dy); }

void SettingComponent::procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) {
  scrollBar.procMouseWheel(x, y, delta);
}

void SettingComponent::addMenuItems(Window::MenuBuilder& menu) {
  addOptionItems(menu);
  WindowClientRenderTarget::addMenuItems(menu);
}

void SettingComponent::addOptionItems(Window::MenuBuilder& menu) {
  Window::MenuBuilder& sub = menu.insertSubMenu(L"オプション");
  Window::MenuBuilder& view = sub.insertSubMenu(L"区間表示");
  const auto setView = [this](std::int32_t mode) {
    return [this, mode] {
      options.sectionViewMode = mode;
      applyOptions(true);
    };
  };
  view.insertItem(L"区間表示しない", setView(0), {true, options.sectionViewMode == 0, true});
  view.insertItem(L"区間表示する", setView(2), {true, options.sectionViewMode == 2, true});
  view.insertItem(L"2点間のみ表示", setView(1), {true, options.sectionViewMode == 1, true});
  sub.insertSeparator();
  sub.insertItem(L"スライダーの移動量の設定", [this] { showSliderDialog(); }, {});
  sub.insertSeparator();
  const auto toggle = [this](std::int32_t& option) {
    return [this, &option] {
      option = option == 0 ? 1 : 0;
      applyOptions(false);
    };
  };
  sub.insertItem(L"スライダーをクリックした位置に移動", toggle(options.sliderDirectMove),
                 {true, options.sliderDirectMove != 0});
  sub.insertItem(L"スライダーの増減ボタンを表示", toggle(options.sliderButtonHidden),
                 {true, options.sliderButtonHidden == 0});
  sub.insertItem(L"スライダーの値の位置を表示", toggle(options.sliderCursorHidden),
                 {true, options.sliderCursorHidden == 0});
  sub.insertItem(L"スライド時にマウスを移動しない", toggle(options.slideMouseHidden),
                 {true, options.slideMouseHidden != 0});
  sub.insertItem(L"再生位置をフレーム番号で表示", toggle(options.displayPositionByFrame),
                 {true, options.displayPositionByFrame != 0});
}

void SettingComponent::showSliderDialog() {
  Dialog::DialogTemplate dialog(L"スライダーの移動量の設定");
  Dialog::DialogItemListBox* mode = dialog.addListBox(L"スライダーの移動量の基準", options.sliderMoveMode);
  for (const wchar_t* choice : {L"固定の移動量", L"数値の範囲とスクリーンの幅", L"数値の範囲とスライダーの幅"}) {
    mode->addItem(choice);
  }
  Dialog::DialogItemInteger* ratio =
      dialog.addInteger(L"スライダーの移動量の感度", options.sliderMoveRatio, 1, 1000);
  if (!dialog.create(0)) return;
  options.sliderMoveMode = mode->selectedIndex;
  options.sliderMoveRatio = ratio->value;
  applyOptions(false);
}

void SettingComponent::applyOptions(bool sectionView) {
  applySliderOptions();
  if (object) computeSectionIndex(sceneFrame());
  rebuild();
  layoutPanels();
  procMove();
  procPaint();
  if (sectionView && eventService != nullptr) eventService->onUpdateObject(nullptr);
}

EffectSetting* SettingComponent::findPanel(const Effect::EffectBase* effect) const {
  for (const std::unique_ptr<EffectSetting>& panel : panels) {
    if (panel->effect.get() == effect || panel->second.get() == effect) return panel.get();
  }
  return nullptr;
}

void SettingComponent::swapPanels(std::size_t first) {
  if (first + 1 >= panels.size()) return;
  std::swap(panels[first], panels[first + 1]);
  // The container lays out in creation order; keep it in panel order.
  std::vector<Window::WindowControl*>& list = panelContainer.children;
  const auto a = std::find(list.begin(), list.end(), panels[first].get());
  const auto b = std::find(list.begin(), list.end(), panels[first + 1].get());
  if (a != list.end() && b != list.end()) std::iter_swap(a, b);
  layoutPanels();
  applyScroll(scrollPosition);
  paintPanels();
}

}  // namespace Component
