#include "component/basic_rows.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "component/color_setting_component.h"
#include "component/setting_component.h"
#include "control/widget_paint.h"
#include "edit/layer.h"
#include "edit/scene.h"
#include "menu/effect_menu.h"
#include "system/color.h"
#include "system/setting_values.h"
#include "system/string_util.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"
#include "window/menu.h"
#include "window/shortcut_manager.h"
#include "window/tooltip.h"

namespace Component {
namespace {

using Control::WindowBrushSet;

constexpr std::uint32_t kUndoKey = 16474;  // Ctrl+Z
constexpr std::uint32_t kRedoKey = 24666;  // Ctrl+Shift+Z

float f(std::int32_t value) { return static_cast<float>(value); }

int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

void placeOnSpan(EffectItemBaseControl& row, float startFraction, float endFraction) {
  row.startFraction = startFraction;
  row.endFraction = endFraction;
  if (startFraction > 0) row.valueArea.anchorLeft = 0;
}

// Check.

EffectItemCheckControl::EffectItemCheckControl(Window::WindowControlContainer& container,
                                               std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()),
      checkBox(children, marginWidth, 0, rowHeight(), -2),
      label(valueArea, rowHeight() + marginWidth, 0, 0, 0, translateEffect(base.name),
            Control::TextControl::Alignment::Left) {
  checkBox.checked = item->value;
  checkBox.background = &Control::brush(WindowBrushSet::Grouping);
  checkBox.setCallback([this](Control::CheckButtonControl& box) { write(box.checked); });
  pressHandler = [this] { checkBox.onClick(checkBox); };
}

void EffectItemCheckControl::write(bool value) {
  Edit::UpdateSection section = openChange(true);
  item->value = value;
  notifyChanged(section, *item);
  writeLinked<Effect::EffectItemCheck>(section, *item, [value](Effect::EffectItemCheck& other) { other.value = value; });
}

EffectItemCheckButtonControl::EffectItemCheckButtonControl(Window::WindowControlContainer& container,
                                                           std::shared_ptr<Effect::EffectBase>& owner,
                                                           Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()), button(children, marginWidth, 0, -marginWidth, -2) {
  placeOnSpan(*this, item->startFraction, item->endFraction);
  if (item->startFraction > 0) button.anchorLeft = 0;
  button.text = translateEffect(item->name);
  button.textFormat = &Resource::FontResource().textFormat(Resource::TextFormatList::Control);
  button.checked = item->value;
  button.setCallback([this](Control::CheckButtonControl& box) { write(box.checked); });
  pressHandler = [this] { button.onClick(button); };
}

void EffectItemCheckButtonControl::write(bool value) {
  Edit::UpdateSection section = openChange(true);
  item->value = value;
}

// Colour.

bool parseHexColor(const std::wstring& text, std::uint8_t (&rgb)[3]) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::iswspace(text[first])) ++first;
  while (last > first && std::iswspace(text[last - 1])) --last;
  if (last - first != 6) return false;
  std::uint8_t bytes[3];
  for (std::size_t pair = 0; pair < 3; ++pair) {
    const int high = hexDigit(text[first + 2 * pair]);
    if (high < 0) return false;
    const int low = hexDigit(text[first + 2 * pair + 1]);
    bytes[pair] = static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
  }
  std::copy(std::begin(bytes), std::end(bytes), std::begin(rgb));
  return true;
}

EffectItemColorControl::EffectItemColorControl(Window::WindowControlContainer& container,
                                               std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()),
      nameButton(children, marginWidth, 0, headerWidth, -2),
      hexField(children, 2 * marginWidth + headerWidth, 0, headerWidth, -2),
      pickButton(children, 3 * marginWidth + 2 * headerWidth, 0, Setting::settingItemHeight, -2),
      swatch(children, 4 * marginWidth + 2 * headerWidth + Setting::settingItemHeight, 0, Setting::settingItemHeight,
             -2),
      info(valueArea, 3 * marginWidth + 2 * headerWidth + 2 * Setting::settingItemHeight + marginWidth, 0, 0, 0, L"",
           Control::TextControl::Alignment::Left) {
  nameButton.text = translateEffect(item->name);
  nameButton.onClick = [this](Control::ButtonControl&) { showPresetMenu(); };
  setIconAction(nameButton, &Control::bitmap(Window::WindowBitmapSet::ColorCircles), L"色を編集", [this] {
    if (auto* colors = dynamic_cast<EffectColorSettingComponent*>(Edit::neighbours().color)) {
      colors->setTarget(window->object, item);
    }
  });
  hexField.setPattern(L"^([0-9a-zA-Z]{6}|)$");
  if (item->type == Effect::kItemColorOptional) {
    hexField.placeholder = Translate::translate(Translate::Table::Dialog, L"未指定");
  }
  hexField.onBegin = [this](Control::ButtonInputControl&) { beginGesture(); };
  hexField.onChange = [this](Control::ButtonInputControl& box) { typed(box.value); };
  hexField.onEnd = [this](Control::ButtonInputControl&) {
    endGesture();
    updateValue();
  };
  joinFocusGroup(hexField.editBox());
  pickButton.bitmap = &Control::bitmap(Window::WindowBitmapSet::Eyedropper);
  pickButton.tooltip = L"画面上から色を取得";
  pickButton.onClick = [this](Control::ButtonControl&) { startPick(); };
  swatch.paintHook = [this](Control::RectControl& rect) { paintSwatch(rect); };
  updateValue();
}

EffectItemColorControl::~EffectItemColorControl() {
  if (picking && mouseService != nullptr && mouseService->colorPick == this) mouseService->cancelColorPick();
}

void EffectItemColorControl::updateValue() {
  hexField.setText(item->unset ? L"" : System::formatString(L"%02x%02x%02x", item->red, item->green, item->blue),
                   true, false);
  if (picking) {
    info.text = Translate::translate(Translate::Table::Dialog, L"マウスクリックで色を取得");
  } else {
    info.text = item->unset ? L"" : System::formatString(L"%d,%d,%d", item->red, item->green, item->blue);
  }
  Control::paintFrame(*this, [this] {
    hexField.procPaint();
    swatch.procPaint();
    info.procPaint();
  });
}

Edit::UpdateSection EffectItemColorControl::openColorChange(bool record) {
  Edit::UpdateSection section = openChange(record);
  section.rowsRefresh = true;
  section.colorWindow = true;
  return section;
}

void EffectItemColorControl::applyColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Edit::UpdateSection section = openColorChange(true);
  item->red = red;
  item->green = green;
  item->blue = blue;
  item->unset = false;
  updateValue();
}

void EffectItemColorControl::typed(const std::wstring& text) {
  Edit::UpdateSection section = openChange(false);
  section.colorWindow = true;
  std::uint8_t rgb[3];
  const bool unset = item->type == Effect::kItemColorOptional && text.empty();
  if (!unset && !parseHexColor(text, rgb)) return;
  const auto write = [&](Effect::EffectItemColor& target) {
    target.unset = unset;
    target.red = unset ? 0 : rgb[0];
    target.green = unset ? 0 : rgb[1];
    target.blue = unset ? 0 : rgb[2];
  };
  write(*item);
  writeLinked<Effect::EffectItemColor>(section, *item, write);
  updateValue();
}

void EffectItemColorControl::startPick() {
  picking = true;
  if (mouseService != nullptr) mouseService->startColorPick(this);
  Edit::UpdateSection section = openColorChange(true);
  if (item->type == Effect::kItemColorOptional && !item->unset) {
    item->unset = true;
    item->red = item->green = item->blue = 0;
  }
  updateValue();
}

void EffectItemColorControl::procPickColor(const std::uint8_t* rgb) {
  picking = false;
  if (rgb != nullptr) {
    applyColor(rgb[0], rgb[1], rgb[2]);
    return;
  }
  Edit::UpdateSection section = openColorChange(false);
  updateValue();
}

void EffectItemColorControl::showPresetMenu() {
  Window::PopupMenu menu;
  Menu::addPresetColorMenuItems(menu, [this](Effect::PresetColorDefine* preset) {
    const System::RGBA& c = preset->entry.color;
    const System::Bytes3 bytes = System::colorToBytes(c.r, c.g, c.b);
    applyColor(bytes.r, bytes.g, bytes.b);
  });
  menu.show();
}

void EffectItemColorControl::paintSwatch(Control::RectControl& rect) {
  const float w = f(rect.fullRect.width), h = f(rect.fullRect.height);
  Platform::D2d::SolidColorBrush paint;
  if (item->unset) {
    paint.color = {0.66f, 0.66f, 0.66f, 1};
    rect.drawRectangle(0, 0, w, h, paint, 1);
    return;
  }
  const float r = item->red / 255.0f, g = item->green / 255.0f, b = item->blue / 255.0f;
  const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
  const float grey = std::clamp(luma < 0.5f ? luma + 0.66f : luma - 0.66f, 0.2f, 0.8f);
  paint.color = {r, g, b, 1};
  rect.fillRectangle(1, 1, w - 1, h - 1, paint);
  paint.color = {grey, grey, grey, 1};
  rect.drawRectangle(0, 0, w, h, paint, 1);
}

// Integer and layer range.

EffectItemIntegerControl::EffectItemIntegerControl(Window::WindowControlContainer& container,
                                                   std::shared_ptr<Effect::EffectBase>& owner,
                                                   Effect::EffectItem& base, bool range)
    : EffectItemControl(container, owner, base, rowHeight()),
      layerRange(range),
      label(valueArea, 0, 0, headerWidth, 0, translateEffect(base.name), Control::TextControl::Alignment::Centred),
      slider(valueArea, headerWidth + marginWidth, 0, 0) {
  const SettingComponent::Options& options = window->options;
  slider.pinPointer = options.slideMouseHidden != 0;
  slider.hideButtons = options.sliderButtonHidden != 0;
  slider.setRange(item->defaultValue, item->minimum, item->maximum, 1);
  if (layerRange) {
    slider.zeroLabel = L"---";
  } else if (item->zeroLabel != nullptr) {
    slider.zeroLabel = translateEffect(item->zeroLabel);
  }
  joinFocusGroup(slider.editBox());
  slider.setValue(item->value);
  slider.updateText();
  slider.onBegin = [this](Control::SliderInputControl&) {
    if (undoService == nullptr) return;
    undoService->beginUndo();
    if (layerRange) {
      undoService->pushObjectUndoLayerRange(window->object);
    } else {
      pushUndo(effect);
    }
  };
  slider.onChange = [this](Control::SliderInputControl& input) {
    const auto value = static_cast<std::int32_t>(std::lround(input.getValue()));
    queueChange(*item, 0, [item = item, value, range = layerRange, object = window->object](Edit::UpdateSection& section) {
      item->value = value;
      if (range && object) {
        section.layersChanged = true;
        section.getScene().getLayerObjectList(object->layer).markControlChanged();
      }
    });
  };
  slider.onEnd = [this](Control::SliderInputControl&) { endGesture(); };
}

// String.

EffectItemStringControl::EffectItemStringControl(Window::WindowControlContainer& container,
                                                 std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()),
      label(valueArea, 0, 0, headerWidth, 0, translateEffect(base.name), Control::TextControl::Alignment::Left),
      edit(children) {
  edit.centerVertical = true;
  edit.filter.emplace(L"[^\r\n]");
  edit.setText(item->value);
  edit.onChange = [this](Control::EditControl& box) {
    {
      Edit::UpdateSection section = openChange(true);
      const Edit::HandEdit typed(editService->project.trustedCode, *effect);
      item->value = box.getText();
      typed.keep();
    }
    typing.typed(window->object);
  };
  edit.onFocusLost = [this](Control::EditControl&) { typing.ended(); };
}

void EffectItemStringControl::updateValue() {
  edit.setText(item->value);
  edit.updateLayout();
}

void EffectItemStringControl::procMove() {
  edit.anchorLeft = 2 * marginWidth + headerWidth;
  edit.anchorTop = 0;
  edit.anchorRight = -marginWidth;
  edit.anchorBottom = -2;
  children.updateLayout();
}

// Button.

EffectItemButtonControl::EffectItemButtonControl(Window::WindowControlContainer& container,
                                                 std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, rowHeight()), button(valueArea, 0, 0, 0, 0) {
  placeOnSpan(*this, item->startFraction, item->endFraction);
  button.text = translateEffect(item->name);
  button.onClick = [this](Control::ButtonControl&) {
    if (item->click) item->click(*this);
  };
}

// Text.

EffectItemTextControl::EffectItemTextControl(Window::WindowControlContainer& container,
                                             std::shared_ptr<Effect::EffectBase>& owner, Effect::EffectItem& base)
    : EffectItemControl(container, owner, base, 4 * rowHeight()),
      edit(children),
      scrollBar(valueArea, edit, -Setting::scrollBarSize, 0, 0, 0) {
  edit.filter.emplace(L"[^\uFE00-\uFE0F]");
  edit.setText(item->value);
  edit.onChange = [this](Control::EditControl& box) {
    {
      Edit::UpdateSection section = openChange(true);
      section.textWindow = true;
      const Edit::HandEdit typed(editService->project.trustedCode, *effect);
      item->value = box.getText();
      typed.keep();
      notifyChanged(section, *item);
    }
    typing.typed(window->object);
  };
  edit.onFocusLost = [this](Control::EditControl&) { typing.ended(); };
  edit.keyHook = [this](std::uint32_t key) { return hookKey(key); };
  edit.onHover = [this] { Window::ToolTips::showAtCursor(translateEffect(item->name), 0); };
}

EffectItemTextControl::~EffectItemTextControl() { edit.scrollBar = nullptr; }

bool EffectItemTextControl::hookKey(std::uint32_t key) {
  Window::ShortcutManager* shortcuts = Window::ShortcutManager::Get();
  if (shortcuts == nullptr || undoService == nullptr) return false;
  const std::int32_t code = shortcuts->getDefaultCode(key);
  if (code == static_cast<std::int32_t>(kUndoKey)) {
    undoService->undoText(*item);
    return true;
  }
  if (code == static_cast<std::int32_t>(kRedoKey)) {
    undoService->redoText(*item);
    return true;
  }
  return false;
}

void EffectItemTextControl::procMove() {
  edit.anchorLeft = marginWidth;
  edit.anchorTop = 0;
  edit.anchorRight = -marginWidth - Setting::scrollBarSize;
  edit.anchorBottom = -2;
  children.updateLayout();
}

void EffectItemTextControl::procPaint() {
  if (edit.getText().size() != item->value.size()) {
    edit.setText(item->value);
    edit.updateLayout();
  }
  EffectItemBaseControl::procPaint();
}

}  // namespace Component
