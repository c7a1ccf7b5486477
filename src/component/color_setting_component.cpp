#include "component/color_setting_component.h"

#include <algorithm>
#include <utility>

#include "component/side_panel.h"
#include "control/widget_paint.h"
#include "dialog/dialog_items.h"
#include "dialog/input_dialogs.h"
#include "system/color.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/translate_service.h"
#include "window/menu.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Component {
namespace {

using Brushes = Window::WindowBrushSet;
const Window::WindowClient::DefaultPlacement kPlacement{0.8f, 0.7f, 1, 1, 1, false};

float f(std::int32_t v) { return static_cast<float>(v); }

// "SettingItemMarginWidth" of the style's layout.
std::int32_t marginSetting() {
  Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr ? settings->layoutSection.getValue("SettingItemMarginWidth").toInt(4) : 4;
}

System::Bytes3 bytesOf(const Color4& c) { return System::colorToBytes(c[0], c[1], c[2]); }

Color4 itemColor(const Effect::EffectItemColor& item) {
  return {item.red / 255.0f, item.green / 255.0f, item.blue / 255.0f, 1};
}

bool isColorItem(const Effect::EffectItem& item) {
  return item.type == Effect::kItemColor || item.type == Effect::kItemColorOptional;
}


}  // namespace

// The header.

EffectColorSettingHeader::EffectColorSettingHeader(EffectColorSettingComponent& owner,
                                                   Window::WindowControlContainer& container, std::int32_t h)
    : WindowControlRenderTarget(container, 0, 0, 0, h),
      window(owner),
      children(&fullRect, &visibleRect, depth),
      icon(children, 2, 2, h - 4, h - 4),
      titleText(children, h + 2, 0, -3 * h, 0, Translate::translate(Translate::Table::Menu, L"色設定"),
                Control::TextControl::Alignment::Left),
      buttons(children, -3 * h, 2, 0, -2),
      pickButton(buttons, 0, 0, h - 4, 0),
      paletteButton(buttons, h, 0, h - 4, 0),
      closeButton(buttons, 2 * h, 0, h - 4, 0) {
  if (icon.mouseService != nullptr) icon.mouseService->removeMouse(&icon);
  icon.paintHook = [](Control::RectControl& rect) {
    const Platform::D2d::RectF whole{f(rect.origin.x), f(rect.origin.y), f(rect.origin.x + rect.fullRect.width),
                                     f(rect.origin.y + rect.fullRect.height)};
    rect.target->drawBitmap(Control::bitmap(Window::WindowBitmapSet::ColorCircles), &whole, 1.0f,
                            Platform::D2d::InterpolationMode::Linear, nullptr);
  };
  titleText.textBrush = &Control::brush(Brushes::TextDisable);
  pickButton.bitmap = &Control::bitmap(Window::WindowBitmapSet::Eyedropper);
  pickButton.tooltip = L"画面上から色を取得";
  pickButton.onClick = [this](Control::ButtonControl&) { startPick(); };
  paletteButton.bitmap = &Control::bitmap(Window::WindowBitmapSet::Repeat);
  paletteButton.tooltip = L"パレットを切替";
  paletteButton.onClick = [this](Control::ButtonControl&) { window.palette.selectPalette(); };
  closeButton.icon = &Control::Shapes::kClear;
  closeButton.onClick = [this](Control::ButtonControl&) { window.windowService->hideClient(window); };
}

void EffectColorSettingHeader::procPaint() {
  Control::paintFrame(*this, [this] {
    Platform::D2d::Brush& background = Control::brush(hovered ? Brushes::GroupingSelect : Brushes::Grouping);
    fill(Control::brush(Brushes::Background));
    fill(background);
    pickButton.background = paletteButton.background = closeButton.background = &background;
    for (Window::WindowControl* child : children.children) child->procPaint();
  });
}

void EffectColorSettingHeader::procLButtonDown(std::int32_t, std::int32_t) {
  if (mouseService != nullptr) mouseService->markPressed();
  window.showTargetMenu();
}

void EffectColorSettingHeader::startPick() {
  titleText.text = Translate::translate(Translate::Table::Message, L"マウスクリックで色を取得");
  titleText.textBrush = &Control::brush(Brushes::Text);
  procPaint();
  if (mouseService != nullptr) mouseService->startColorPick(this);
}

void EffectColorSettingHeader::procPickColor(const std::uint8_t* rgb) {
  window.updateHeader();
  if (rgb == nullptr) return;
  window.setColor({rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1});
  window.applyColor();
}

// The preview.

EffectColorPreviewControl::EffectColorPreviewControl(EffectColorSettingComponent& owner,
                                                     Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {}

void EffectColorPreviewControl::procMove() {
  cornerX = fullRect.width * 3 / 4;
  cornerY = fullRect.height * 3 / 4;
}

void EffectColorPreviewControl::procMouseMove(std::int32_t x, std::int32_t y) {
  const bool over = overSwatch(x + visibleRect.x - fullRect.x, y + visibleRect.y - fullRect.y);
  if (over == swatchHovered) return;
  swatchHovered = over;
  procPaint();
}

void EffectColorPreviewControl::procMouseLeave() {
  swatchHovered = false;
  procPaint();
}

void EffectColorPreviewControl::procLButtonDown(std::int32_t x, std::int32_t y) {
  if (mouseService != nullptr) mouseService->markPressed();
  if (!overSwatch(x + visibleRect.x - fullRect.x, y + visibleRect.y - fullRect.y)) return;
  if (bytesOf(window.secondColor) == bytesOf(window.color)) return;
  const bool undo = !window.target.empty();
  if (undo) {
    window.undoService->beginUndo();
    window.undoService->pushColorSettingUndoUpdate(window);
    window.undoService->pushEffectUndoUpdate(window.target.effect);
  }
  const Color4 old = window.secondColor;
  window.secondColor = window.color;
  window.setColor(old);
  window.applyColor();
  if (undo) window.undoService->commitUndo();
}

void EffectColorPreviewControl::procPaint() {
  Control::paintFrame(*this, [this] {
    const std::int32_t w = fullRect.width, h = fullRect.height;
    const std::shared_ptr<Platform::D2d::SolidColorBrush> pen = Resource::ColorBrush::create(*target, {0, 0, 0, 1});
    const auto paint = [&](const Color4& c) -> Platform::D2d::Brush& {
      pen->color = {c[0], c[1], c[2], 1};
      return *pen;
    };
    const auto grey = [&](const Color4& c) -> Platform::D2d::Brush& {
      pen->color = contrastGrey(c[0], c[1], c[2]);
      return *pen;
    };
    fillRectangle(0, 0, f(w - 3), f(h - 3), paint(window.color));
    drawRectangle(0, 0, f(w - 3), f(h - 3), grey(window.color), 1);
    fillRectangle(f(cornerX), f(cornerY), f(w), f(h), paint(window.secondColor));
    drawRectangle(f(cornerX), f(cornerY), f(w), f(h), grey(window.secondColor), 1.5f);
    if (!swatchHovered) return;
    drawRectangle(f(cornerX + 1), f(cornerY + 1), f(w - 1), f(h - 1), Control::brush(Brushes::AnchorEdge), 3);
    drawRectangle(f(cornerX + 1), f(cornerY + 1), f(w - 1), f(h - 1), Control::brush(Brushes::AnchorHover), 2);
  });
}

// The window.

EffectColorSettingComponent::EffectColorSettingComponent()
    : WindowClientRenderTarget("Window.setting.color", L"色設定", kPlacement),
      editService(Edit::EditService::Get()),
      eventService(Event::EventService::Get()),
      undoService(Undo::UndoService::Get()),
      marginWidth(marginSetting()),
      itemHeight(Setting::settingItemHeight),
      container(&bounds, &bounds, depth),
      header(*this, container, Setting::settingItemHeight),
      separator(container, 0, Setting::settingItemHeight, 0, marginSetting()),
      preview(*this, container),
      rgbPanel(*this, container),
      wheel(*this, container),
      hsvPanel(*this, container),
      palette(*this, container) {
  loadConfig(config_, saver_);
  // The value panel and, below it, the wheel beside the palette.
  minimumSize = {10 * itemHeight, 10 * itemHeight};
  separator.fillBrush = &Control::brush(Brushes::Background);
  palette.acceptsContextMenu = true;
  eventService->onChangeFocusObject.add([this](Event::ObjectRef object) { setFocusObject(object); });
  eventService->onChangeScene.add([this](int) { setFocusObject(editService->getCurrentScene()->focusObject); });
  palette.setPalette(selectPalette);
  installed_.install(Edit::neighbours().color, static_cast<Edit::ColorWindow*>(this));
}

EffectColorSettingComponent::~EffectColorSettingComponent() { installed_.remove(); }

void EffectColorSettingComponent::setFocusObject(const std::shared_ptr<Edit::Object>& object) {
  if (isVisible() && object && !object->effects.empty()) {
    for (Effect::EffectItem* item : object->effects.front()->items) {
      if (!isColorItem(*item)) continue;
      setTarget(object, static_cast<Effect::EffectItemColor*>(item));
      updateHeader();
      return;
    }
  }
  clearTarget();
}

void EffectColorSettingComponent::clearTarget() {
  if (target.empty()) return;
  target.clear();
  updateHeader();
}

void EffectColorSettingComponent::setTarget(const std::shared_ptr<Edit::Object>& object,
                                            Effect::EffectItemColor* item) {
  EffectItemTarget found = EffectItemTarget::find(object, item);
  if (found.empty()) return;
  target = std::move(found);
  secondColor = itemColor(*item);
  setColor(secondColor);
  updateHeader();
  reloadPanels();
  repaintControls();
  windowService->showClient(*this);
}

void EffectColorSettingComponent::setColor(const Color4& rgba) {
  if (bytesOf(color) == bytesOf(rgba)) return;
  color = rgba;
  const System::HSV hsv = System::rgbToHsv(rgba[0], rgba[1], rgba[2]);
  value = hsv.value;
  if (hsv.value <= 0) return;
  saturation = hsv.saturation;
  if (hsv.saturation <= 0) return;
  hue = hsv.hue;
}

void EffectColorSettingComponent::setHsv(float h, float s, float v) {
  hue = h, saturation = s, value = v;
  const System::RGBA c = System::hsvToRgb(h, s, v);
  color = {c.r, c.g, c.b, 1};
}

void EffectColorSettingComponent::applyColor() {
  if (targetItem() == nullptr) {
    reloadPanels();
    repaintControls();
    return;
  }
  const System::Bytes3 bytes = bytesOf(color);
  auto write = [kept = target, bytes](Edit::UpdateSection& section) {
    section.objectListeners = section.timeWindow = section.rowsRefresh = true;
    section.target = kept.object;
    Effect::EffectItemColor& item = *kept.get<Effect::EffectItemColor>();
    item.red = bytes.r, item.green = bytes.g, item.blue = bytes.b;
    item.unset = false;
  };
  if (gesture_) {
    // A step of a drag does not wait for the frame being drawn: it is
    // written once the data is free, a later colour taking the place of one
    // not yet written, while the panels follow the hand at once.
    editService->queueUpdate({target.item, 0}, std::move(write));
    reloadPanels();
    repaintControls();
    return;
  }
  Edit::UpdateSection section = editService->beginUpdate();
  section.colorWindow = true;
  if (!undoService->recording) {
    section.recordUndo();
    undoService->pushEffectUndoUpdate(target.effect);
  }
  write(section);
}

void EffectColorSettingComponent::updateValue() {
  if (!target.empty()) setColor(itemColor(*targetItem()));
  reloadPanels();
  repaintControls();
}

void EffectColorSettingComponent::reloadPanels() {
  rgbPanel.updateValue();
  hsvPanel.updateValue();
}

void EffectColorSettingComponent::beginGesture() {
  if (target.empty() || gesture_) return;
  gesture_ = true;
  undoService->beginUndo();
  undoService->pushEffectUndoUpdate(target.effect);
}

void EffectColorSettingComponent::endGesture() {
  if (!gesture_) return;
  gesture_ = false;
  // The undo step holds the last colour, once it is written.
  editService->endGesture();
}

void EffectColorSettingComponent::updateHeader() {
  if (!target.empty()) {
    header.titleText.text = target.getLabel();
    header.titleText.textBrush = &Control::brush(Brushes::Text);
  } else {
    header.titleText.text = Translate::translate(Translate::Table::Menu, L"色設定");
    header.titleText.textBrush = &Control::brush(Brushes::TextDisable);
  }
  header.procPaint();
}

void EffectColorSettingComponent::showTargetMenu() {
  const std::shared_ptr<Edit::Object> object = editService->getCurrentScene()->focusObject;
  if (!object) {
    Window::ToolTips::showAtCursor(L"設定対象のオブジェクトをフォーカスすると表示されます", 3000);
    return;
  }
  std::vector<EffectItemTarget> entries;
  for (const std::shared_ptr<Effect::EffectBase>& effect : object->effects) {
    for (Effect::EffectItem* item : effect->items)
      if (isColorItem(*item)) entries.push_back({object, effect, item});
  }
  Window::PopupMenu menu;
  for (const EffectItemTarget& entry : entries) {
    menu.insertItem(entry.getLabel(), [this, entry] {
      setTarget(entry.object, entry.get<Effect::EffectItemColor>());
      updateHeader();
    }, {.checked = entry.item == target.item});
  }
  if (entries.empty()) {
    Window::ToolTips::showAtCursor(L"色の設定対象項目がありません", 3000);
    return;
  }
  menu.show();
}

void EffectColorSettingComponent::repaintControls() {
  if (!isVisible() || bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  preview.procPaint();
  wheel.procPaint();
  rgbPanel.procPaint();
  hsvPanel.procPaint();
}

void EffectColorSettingComponent::procPaint() {
  if (!isVisible() || bounds.width <= 0 || bounds.height <= 0) return;
  DrawScope scope(*this, bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height, true);
  fill(Control::brush(Brushes::Background));
  fill(Control::brush(Brushes::Grouping));
  for (Window::WindowControl* child : container.children) child->procPaint();
}

void EffectColorSettingComponent::procMove() {
  const std::int32_t m = marginWidth, h = itemHeight, W = bounds.width, H = bounds.height;
  const std::int32_t p = 3 * (h + 2) + 2;
  const std::int32_t t = h + 2 * m;
  const auto place = [](Window::WindowControl& c, std::int32_t l, std::int32_t tp, std::int32_t r, std::int32_t b) {
    c.anchorLeft = l, c.anchorTop = tp, c.anchorRight = r, c.anchorBottom = b;
  };
  place(preview, m, t, p, p);
  const std::int32_t half = std::max(1, (W - 3 * m - p) / 2);
  Resource::TextFormat& edit = (*Resource::ResourceService::Get()).textFormats[Resource::TextFormatList::EditControl];
  const std::int32_t need = Control::measureText(edit, L"-999.0").width + h + h;
  if (half < need) {
    place(rgbPanel, m + p, t, -m, p);
    place(hsvPanel, -1, -1, -1, -1);
  } else {
    place(rgbPanel, m + p, t, half, p);
    place(hsvPanel, -(m + half), t, half, p);
  }
  const std::int32_t t2 = t + p + m + m / 2;
  const std::int32_t side = std::max(1, std::min(H - m / 2 - t2, (W - 2 * m) / 2));
  place(wheel, m / 2, t2, side, side);
  place(palette, m / 2 + m + side, t2, side, side);
  container.updateLayout();
}

void EffectColorSettingComponent::addMenuItems(Window::MenuBuilder& menu) {
  menu.insertSubMenu(L"オプション").insertItem(L"カラーサークルの基準角度", [this] {
    Dialog::InputIntegerDialog dialog(L"カラーサークルの基準角度");
    Dialog::DialogItemInteger* row = dialog.addInteger(L"基準角度", colorCircleAngle, 0, 360);
    if (!dialog.create(0)) return;
    colorCircleAngle = row->value;
    wheel.cachedHue = -1;
    wheel.procPaint();
  }, {});
  WindowClientRenderTarget::addMenuItems(menu);
}

ColorValues EffectColorSettingComponent::getColorValues() const {
  return {color[0], color[1], color[2], color[3], secondColor[0], secondColor[1], secondColor[2], secondColor[3]};
}

void EffectColorSettingComponent::setColorValues(const ColorValues& values) {
  color = {values[0], values[1], values[2], values[3]};
  secondColor = {values[4], values[5], values[6], values[7]};
}

}  // namespace Component
