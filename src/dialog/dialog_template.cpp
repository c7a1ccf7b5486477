#include "dialog/dialog_template.h"

#include <algorithm>

#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "render/render_service.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "window/menu.h"
#include "window/tooltip.h"
#include "window/window_service.h"

namespace Dialog {

namespace Ui = Platform::Ui;

namespace {

constexpr std::size_t kMaxTitle = 63;

void hideTip() {
  if (Window::ToolTips::isShown()) Window::ToolTips::hide();
}

void stopPlayback() {
  if (Render::RenderService* render = Render::RenderService::Get()) render->moviePlayer.stop(false);
}

bool enterSubmits() {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  return settings != nullptr && settings->enableEnterSubmit != 0;
}

Ui::HWND mainWindow() {
  Window::WindowService* windows = Window::WindowService::Get();
  return windows != nullptr ? windows->window : nullptr;
}

}  // namespace

std::wstring translateDialog(const wchar_t* text) {
  return text != nullptr ? Translate::translate(Translate::Table::Dialog, text) : L"";
}

void DialogItem::create(HDIALOG, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  throw System::makeException("Dialog::DialogItem::create", "not implement.");
}
bool DialogItem::submit() { throw System::makeException("Dialog::DialogItem::submit", "not implement."); }
void DialogItem::update() { throw System::makeException("Dialog::DialogItem::update", "not implement."); }

HCONTROL DialogItem::createControl(HDIALOG dialog, HCONTROL parent, const wchar_t* className, Ui::UINT style,
                                   const std::wstring& text, int id, std::int32_t x, std::int32_t y,
                                   std::int32_t w, std::int32_t h) {
  HCONTROL made = Ui::createControl(dialog, parent != nullptr ? parent : container, className, style, translateDialog(text.c_str()), id, x, y, w, h);
  if (made == nullptr) throw System::makeLastErrorException("CreateWindowExW", "Dialog::DialogItem::createControl");
  return made;
}

bool DialogItem::notify(Ui::NMHDR&) { return false; }

bool DialogTemplate::procMessage(HDIALOG, Ui::UINT, Ui::WPARAM, Ui::LPARAM) { return false; }

int DialogTemplate::addExtraButton(const wchar_t* text, std::function<void()> command, std::int32_t buttonWidth) {
  const int id = kExtraButtonId + static_cast<int>(extraButtons.size());
  extraButtons.push_back({text, std::move(command), buttonWidth, id});
  return id;
}

std::int32_t DialogTemplate::rowHeight() {
  const std::int32_t textHeight = Ui::measureDialogText(L"!#@/", false).y;
  return textHeight == 0 ? 0 : textHeight + 4;
}

bool DialogTemplate::create(std::int32_t minimumWidth, Ui::HWND owner) {
  hideTip();
  stopPlayback();
  width = minimumWidth;
  minimumWidth_ = minimumWidth;
  height = 0;
  std::wstring caption = translateDialog(title);
  if (caption.size() > kMaxTitle) caption.resize(kMaxTitle);
  const std::intptr_t result = Ui::dialogBox(owner != nullptr ? owner : mainWindow(), caption,
                                             [this](HDIALOG dialog, Ui::UINT message, Ui::WPARAM wParam,
                                                    Ui::LPARAM lParam) {
                                               return dialogProc(dialog, message, wParam, lParam);
                                             });
  window = nullptr;
  // A row's refusal is shown under the row, which is gone now.
  hideTip();
  if (result == -1) throw System::makeLastErrorException("DialogBoxIndirectParam", "Dialog::DialogTemplate::create");
  return result != 0;
}

void DialogTemplate::submit(HDIALOG dialog) {
  for (auto& row : rows)
    if (!row->submit()) return;
  Ui::endDialog(dialog, 1);
}

bool DialogTemplate::dialogProc(HDIALOG dialog, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM lParam) {
  if (message == Ui::WM_INITDIALOG) {
    window = dialog;
    layout(dialog);
    return true;
  }
  if (message == Ui::WM_COMMAND) {
    const int id = Ui::loWord(wParam);
    switch (id) {
      case Ui::IDOK:
        if (!ignoreEnter) submit(dialog);
        break;
      case Ui::IDCANCEL: Ui::endDialog(dialog, 0); break;
      case kOkButtonId: submit(dialog); break;
      default:
        if (id >= kExtraButtonId && static_cast<std::size_t>(id - kExtraButtonId) < extraButtons.size()) {
          extraButtons[static_cast<std::size_t>(id - kExtraButtonId)].command();
          return false;
        }
        break;
    }
  }
  if (message == Ui::WM_NOTIFY) {
    auto* header = reinterpret_cast<Ui::NMHDR*>(lParam);
    for (auto& row : rows)
      if (row->control != nullptr && row->control == header->from) return row->notify(*header);
  }
  return procMessage(dialog, message, wParam, lParam);
}

void DialogTemplate::place(HDIALOG dialog) {
  Ui::RECT reference{0, 0, 0, 0};
  if (Ui::HWND owner = Ui::getDialogOwner(dialog)) Ui::getWindowRect(owner, &reference);
  Ui::POINT point{(reference.left + reference.right) / 2, (reference.top + reference.bottom) / 2};
  if (!centered) {
    // A dialog opened from a context menu opens where the menu was opened,
    // not where the pointer went to choose the item.
    if (const auto origin = Window::PopupMenu::commandOrigin()) point = *origin;
    else Ui::getCursorPos(&point);
  }
  Ui::RECT area{};
  const bool onScreen = Ui::getWorkArea(point, &area);
  const auto outerSize = [this] {
    const Ui::RECT outer = Ui::adjustDialogRect({0, 0, width, height});
    return Ui::POINT{outer.right - outer.left, outer.bottom - outer.top};
  };
  if (onScreen) shrinkTallestRow(outerSize().y - (area.bottom - area.top));
  const Ui::POINT outer = outerSize();
  std::int32_t x = std::min(point.x, reference.right - outer.x);
  std::int32_t y = std::min(point.y, reference.bottom - outer.y);
  if (centered) {
    x = (reference.left + reference.right - outer.x) / 2;
    y = (reference.top + reference.bottom - outer.y) / 2;
  }
  if (onScreen) {
    x = std::clamp(x, area.left, std::max(area.left, area.right - outer.x));
    y = std::clamp(y, area.top, std::max(area.top, area.bottom - outer.y));
  }
  Ui::setDialogPos(dialog, x, y, outer.x, outer.y);
}

void DialogTemplate::shrinkTallestRow(std::int32_t excess) {
  const std::int32_t h = rowHeight();
  DialogItem* tallest = nullptr;
  for (auto& row : rows)
    if (row->height > h && (tallest == nullptr || row->height > tallest->height)) tallest = row.get();
  if (excess <= 0 || tallest == nullptr) return;
  const std::int32_t cut = std::min(excess, tallest->height - h);
  tallest->height -= cut;
  height -= cut;
}

void DialogTemplate::layout(HDIALOG dialog) {
  const std::int32_t h = rowHeight();
  showOkButton = rows.size() > 1;
  std::int32_t controlColumn = 300;
  std::int32_t labelWidth = 0;
  bool anyLabel = false;
  std::int32_t total = 18;
  for (auto& row : rows) {
    row->measure();
    controlColumn = std::max(controlColumn, row->width);
    if (row->height != 0) showOkButton = true;
    else row->height = h;
    if (row->label != nullptr && row->label[0] != L'\0') {
      anyLabel = true;
      labelWidth = std::max(labelWidth, Ui::measureDialogText(translateDialog(row->label), false).x);
    }
    total += row->height + 6;
  }
  const std::int32_t labelColumn = anyLabel ? labelWidth + 8 : 0;
  const std::int32_t clientWidth = controlColumn + 24 + labelColumn;
  if (mode != 0) showOkButton = mode == 1;
  if (showOkButton) {
    total += 12 + h;
    centered = true;
    ignoreEnter = !enterSubmits();
  } else {
    if (!extraButtons.empty()) total += 12 + h;
    if (mode == 3) centered = ignoreEnter = true;
  }
  width = std::max(clientWidth, minimumWidth_);
  height = std::max(total, height);
  place(dialog);

  std::int32_t rowY = 12;
  for (auto& row : rows) {
    if (row->label != nullptr && row->label[0] != L'\0') {
      row->createControl(dialog, nullptr, L"Static", 0x200, row->label, 0, 12, rowY, labelColumn, h);
    }
    row->create(dialog, labelColumn + 12, rowY, std::max(0, width - labelColumn - 24), row->height);
    rowY += row->height + 6;
  }
  std::int32_t buttonX = 12;
  for (const ExtraButton& button : extraButtons) {
    if (button.text == nullptr) continue;
    const std::int32_t w = button.width != 0 ? button.width : 4 * h;
    HCONTROL made = Ui::createControl(dialog, nullptr, L"Button", 0x10C00, translateDialog(button.text), button.id,
                                      std::min(buttonX, width - w - 12), rowY + 6, w, h);
    if (made == nullptr) throw System::makeLastErrorException("CreateWindowExW", "Dialog::DialogItem::createControl");
    buttonX += w + 12;
  }
  if (showOkButton) {
    HCONTROL ok = Ui::createControl(dialog, nullptr, L"Button", 0x10C00, translateDialog(L"OK"), kOkButtonId,
                                    std::max(12, width - 4 * h - 12), rowY + 6, 4 * h, h);
    if (ok == nullptr) throw System::makeLastErrorException("CreateWindowExW", "Dialog::DialogItem::createControl");
  }
  onInitialize();
}

}  // namespace Dialog
