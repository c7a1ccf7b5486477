#include "component/color_palette_control.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "component/color_controls.h"
#include "component/color_setting_component.h"
#include "control/widget_paint.h"
#include "dialog/dialog_items.h"
#include "dialog/input_dialogs.h"
#include "dialog/message_box.h"
#include "effect/effect_service.h"
#include "resource/resource_service.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/menu.h"
#include "window/tooltip.h"

namespace Component {
namespace {

using Brushes = Window::WindowBrushSet;
constexpr std::int32_t kCells = 8;

float f(std::int32_t v) { return static_cast<float>(v); }

Effect::PaletteManager& manager() { return Effect::EffectService::Get()->palettes; }


}  // namespace

EffectColorPaletteControl::EffectColorPaletteControl(EffectColorSettingComponent& owner,
                                                     Window::WindowControlContainer& container)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(owner) {}

void EffectColorPaletteControl::setPalette(const std::wstring& name) {
  Effect::PaletteDefine* found = manager().findPalette(name);
  if (found == nullptr) {
    const std::vector<Effect::PaletteDefine*> all = manager().getPaletteList();
    if (all.empty()) return;
    found = all.front();
  }
  palette = found->palette;
  window.selectPalette = palette->name;
}

std::int32_t EffectColorPaletteControl::cellAt(std::int32_t x, std::int32_t y) const {
  const std::int32_t w = std::max(fullRect.width, 1), h = std::max(fullRect.height, 1);
  const std::int32_t column = std::clamp(x * kCells / w, 0, kCells - 1);
  const std::int32_t row = std::clamp(y * kCells / h, 0, kCells - 1);
  return row * kCells + column;
}

void EffectColorPaletteControl::procMouseMove(std::int32_t x, std::int32_t y) {
  const std::int32_t index = cellAt(x + visibleRect.x - fullRect.x, y + visibleRect.y - fullRect.y);
  if (index == hoverIndex) return;
  hoverIndex = index;
  procPaint();
  retrackMouseHover();
}

void EffectColorPaletteControl::procMouseLeave() {
  if (menuOpen) return;
  hoverIndex = -1;
  procPaint();
}

void EffectColorPaletteControl::procLButtonDown(std::int32_t, std::int32_t) {
  if (mouseService != nullptr) mouseService->markPressed();
  if (hoverIndex < 0 || !palette) return;
  const System::RGBA& c = palette->entries[static_cast<std::size_t>(hoverIndex)].color;
  window.setColor({c.r, c.g, c.b, c.a});
  window.applyColor();
}

std::wstring EffectColorPaletteControl::cellInfo(std::int32_t index) const {
  const Effect::PaletteEntry& entry = palette->entries[static_cast<std::size_t>(index)];
  std::wstring text;
  if (!entry.name.empty())
    text += Translate::translate(Translate::Table::Effect, L"プリセット名") + std::wstring(L" : ") + entry.name + L"\n";
  text += Translate::translate(Translate::Table::Effect, L"パレット") + std::wstring(L" : ") + palette->name;
  const System::Bytes3 b = System::colorToBytes(entry.color.r, entry.color.g, entry.color.b);
  text += L"\nR : " + std::to_wstring(b.r) + L"\nG : " + std::to_wstring(b.g) + L"\nB : " + std::to_wstring(b.b);
  return text;
}

void EffectColorPaletteControl::procMouseHover() {
  if (hoverIndex >= 0 && palette) Window::ToolTips::showAtCursor(cellInfo(hoverIndex), -1);
}

void EffectColorPaletteControl::storePalette() {
  palette->savePaletteFile();
  window.editService->updatePresetColors([] { manager().reloadPresetColor(); });
  procPaint();
}

void EffectColorPaletteControl::fillCellMenu(std::int32_t index, Window::MenuBuilder& menu) {
  if (index < 0 || !palette) {
    window.addMenuItems(menu);
    return;
  }
  Effect::PaletteEntry& entry = palette->entries[static_cast<std::size_t>(index)];
  const auto toRgba = [](const Color4& c) { return System::RGBA{c[0], c[1], c[2], c[3]}; };
  menu.insertItem(L"現在の色を登録", [this, &entry, toRgba] {
    entry.color = toRgba(window.color);
    storePalette();
  }, {});
  menu.insertSeparator();
  menu.insertItem(L"コピー", [this, &entry] {
    window.copyColor = {entry.color.r, entry.color.g, entry.color.b, entry.color.a};
  }, {});
  menu.insertItem(L"貼り付け", [this, &entry, toRgba] {
    entry.color = toRgba(window.copyColor);
    storePalette();
  }, {});
  menu.insertSeparator();
  menu.insertItem(L"プリセット名を設定", [this, index] {
    setPresetName(index);
    procPaint();
  }, {});
  menu.insertItem(L"プリセット名を解除", [this, &entry] {
    entry.name.clear();
    storePalette();
  }, {.enabled = !entry.name.empty()});
}

void EffectColorPaletteControl::procContextMenu(std::int32_t, std::int32_t) {
  Window::PopupMenu menu;
  const std::int32_t index = hoverIndex;
  fillCellMenu(index, menu);
  menuOpen = index >= 0;
  menu.show([this] {
    if (!menuOpen) return;
    menuOpen = false;
    hoverIndex = -1;
    procPaint();
  });
}

void EffectColorPaletteControl::fillPaletteMenu(Window::MenuBuilder& menu) {
  for (Effect::PaletteDefine* define : manager().getPaletteList()) {
    const std::wstring name = define->palette->name;
    menu.insertItem(name, [this, name] {
      System::Log::info("Component::EffectColorPaletteControl::selectPalette", "change palette : %s",
                        System::toUtf8(name).c_str());
      setPalette(name);
      procPaint();
    }, {.checked = name == window.selectPalette});
  }
  menu.insertSeparator();
  menu.insertItem(L"新しいパレットを作成", [this] {
    createPalette();
    procPaint();
  }, {});
}

void EffectColorPaletteControl::selectPalette() {
  Window::PopupMenu menu;
  fillPaletteMenu(menu);
  menu.show();
}

void EffectColorPaletteControl::createPalette() {
  Dialog::InputNameDialog dialog(L"パレットを作成 - 色設定");
  Dialog::DialogItemNameText* row = dialog.addNameText(L"パレット名", L"");
  if (!dialog.create(0)) return;
  const std::wstring name = row->value;
  std::wstring path = L"%Default%/" + name + L".palette";
  System::FileName::expandVariable(path);
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::path(path), error) &&
      !Dialog::showConfirm(L"同名のパレットが存在しています\n上書きしますか？"))
    return;
  System::Log::info("Component::EffectColorPaletteControl::createPalette", "create palette : %s",
                    System::toUtf8(name).c_str());
  std::vector<Effect::PaletteEntry> entries = palette ? palette->entries : Effect::makeDefaultPalette();
  for (Effect::PaletteEntry& entry : entries) entry.name.clear();
  Effect::Palette(name, entries).savePaletteFile();
  window.editService->updatePresetColors([] { manager().loadPalettes(); });
  setPalette(name);
}

void EffectColorPaletteControl::setPresetName(std::int32_t index) {
  const std::wstring old = palette->entries[static_cast<std::size_t>(index)].name;
  Effect::PresetColorDefine* define = old.empty() ? nullptr : manager().findPresetColor(old);
  std::wstring name = old;
  std::wstring label = define != nullptr ? define->label : L"";
  const std::vector<std::wstring> labels = manager().getPresetColorLabelList();
  while (true) {
    Dialog::InputNameLabelDialog dialog(L"プリセット名を設定 - 色設定");
    if (!dialog.open(L"プリセット名", name, label, labels)) return;
    if (name == old || manager().findPresetColor(name) == nullptr) break;
    if (Dialog::showConfirm(L"同名のプリセットが存在しています\n変更しますか？")) break;
  }
  manager().setEntryName(*palette, index, &name);
  if (Effect::PresetColorDefine* renamed = manager().findPresetColor(name)) renamed->label = label;
}

void EffectColorPaletteControl::procPaint() {
  Control::paintFrame(*this, [this] {
    const std::int32_t w = fullRect.width, h = fullRect.height;
    fill(Control::brush(Brushes::Background));
    fill(Control::brush(Brushes::Grouping));
    if (w < 16 || h < 16 || !palette) return;
    Resource::TextFormat& format = Resource::ResourceService::Get()->textFormats[Resource::TextFormatList::Control];
    const std::int32_t line = static_cast<std::int32_t>(std::ceil(format.getHeight()));
    const bool names = 2 * line < h / kCells;
    const std::shared_ptr<Platform::D2d::SolidColorBrush> pen = Resource::ColorBrush::create(*target, {0, 0, 0, 1});
    for (std::int32_t index = 0; index < kCells * kCells; ++index) {
      const std::int32_t c = index % kCells, r = index / kCells;
      const std::int32_t x1 = c * w / kCells + 1, y1 = r * h / kCells + 1;
      const std::int32_t x2 = (c + 1) * w / kCells, y2 = (r + 1) * h / kCells;
      const Effect::PaletteEntry& entry = palette->entries[static_cast<std::size_t>(index)];
      pen->color = {entry.color.r, entry.color.g, entry.color.b, 1};
      fillRectangle(f(x1), f(y1), f(x2), f(y2), *pen);
      if (entry.name.empty()) continue;
      if (names) {
        const Control::MeasuredText text = Control::measureTrimmed(format, entry.name, x2 - x1 - 1);
        const std::int32_t band = y2 - text.height - 1;
        pen->color = {0, 0, 0, 0.50196f};
        fillRectangle(f(x1), f(band), f(x2), f(y2), *pen);
        Control::drawText(*this, text, f(x1 + 1), f(band), Control::brush(Brushes::Text));
      } else {
        pen->color = contrastGrey(entry.color.r, entry.color.g, entry.color.b);
        drawRectangle(f(x1) + 1.5f, f(y1) + 1.5f, f(x2) - 1.5f, f(y2) - 1.5f, *pen, 1.75f);
      }
    }
    if (hoverIndex < 0) return;
    const std::int32_t c = hoverIndex % kCells, r = hoverIndex / kCells;
    const float l = f(c * w / kCells + 2), t = f(r * h / kCells + 2);
    const float rr = f((c + 1) * w / kCells - 1), b = f((r + 1) * h / kCells - 1);
    drawRectangle(l, t, rr, b, Control::brush(Brushes::AnchorEdge), 3);
    drawRectangle(l, t, rr, b, Control::brush(Brushes::AnchorHover), 2);
  });
}

}  // namespace Component
