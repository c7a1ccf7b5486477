#include "dialog/dialog_items.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <regex>

#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "system/setting_service.h"
#include "system/string_util.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/shortcut_manager.h"
#include "window/tooltip.h"

namespace Dialog {

namespace Ui = Platform::Ui;

namespace {

constexpr Ui::UINT kEditStyle = 0x810080;
constexpr Ui::UINT kPlainEditStyle = 0x810000;
constexpr Ui::UINT kNumberEditStyle = 0x812000;
constexpr Ui::UINT kComboStyle = 0x810042;
constexpr Ui::UINT kListStyle = 0x810003;
constexpr Ui::UINT kCenterImage = 0x200;

constexpr const wchar_t* kNameCharacters = L"\\/:*?\"'<>|%=,.";
constexpr const wchar_t* kNameDetail = L"  \\ / :*? \"'<>|%=,.";
constexpr const wchar_t* kFolderDetail = L"  / :*? \"'<>|%=,.";
constexpr const wchar_t* kInvalidCharacters = L"使用できない文字が含まれています";
constexpr const wchar_t* kInvalidValue = L"値が不正です";

void attachHook(DialogItem& row) {
  if (row.hook) Ui::setControlHook(row.control, row.hook);
}

bool hasAny(const std::wstring& value, const wchar_t* characters) {
  return value.find_first_of(characters) != std::wstring::npos;
}

// Text rule: an empty value passes only when not required.
bool textRule(HCONTROL control, std::wstring& value, bool required) {
  value = Ui::getControlText(control);
  if (!value.empty() || !required) return true;
  showRowMessage(control, L"必須項目です");
  return false;
}

bool nameRule(HCONTROL control, const std::wstring& value) {
  if (value.empty() || !hasAny(value, kNameCharacters)) return true;
  showRowMessage(control, kInvalidCharacters, kNameDetail);
  return false;
}

bool folderRule(HCONTROL control, const std::wstring& value) {
  if (value.empty()) return true;
  if (value.front() == L'\\' || value.back() == L'\\' || value.find(L"\\\\") != std::wstring::npos) {
    showRowMessage(control, L"フォーマットが正しくありません");
    return false;
  }
  if (!hasAny(value, kNameCharacters + 1)) return true;
  showRowMessage(control, kInvalidCharacters, kFolderDetail);
  return false;
}

std::wstring trimmed(const std::wstring& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
  const auto last = std::find_if_not(text.rbegin(), text.rend(), [](wchar_t c) { return std::iswspace(c) != 0; });
  return first < last.base() ? std::wstring(first, last.base()) : std::wstring();
}

// The leading number of the text, as std::stod reads it; none without one
// or out of range.
std::optional<double> readDouble(const std::wstring& text) {
  const wchar_t* start = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  const double value = std::wcstod(start, &end);
  if (end == start || errno == ERANGE) return std::nullopt;
  return value;
}

std::optional<std::int32_t> readInteger(const std::wstring& text) {
  const wchar_t* start = text.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  const long value = std::wcstol(start, &end, 10);
  if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool integerRule(HCONTROL control, std::int32_t& value, std::int32_t minimum, std::int32_t maximum) {
  const std::optional<std::int32_t> read = readInteger(Ui::getControlText(control));
  if (read) value = *read;
  if (read && minimum <= value && value <= maximum) return true;
  showRowMessage(control, kInvalidValue, System::format(L"(%d - %d)", minimum, maximum));
  return false;
}

}  // namespace

void showRowMessage(HCONTROL control, const std::wstring& title, const std::wstring& detail) {
  Ui::RECT rect;
  if (!Ui::getControlScreenRect(control, &rect)) return;
  std::wstring text = Translate::translate(Translate::Table::Message, title.c_str());
  if (!detail.empty()) text += L" " + detail;
  Window::ToolTips::show({rect.left, rect.bottom + 1}, text, 3000);
}

// Text, name and frame-move rows.
void DialogItemText::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  control = createControl(dialog, nullptr, L"Edit", kEditStyle, L"", 0, x, y, w, h);
  attachHook(*this);
  Ui::setControlText(control, value);
}
bool DialogItemText::submit() { return textRule(control, value, required); }
void DialogItemText::update() { Ui::setControlText(control, value); }

bool DialogItemNameText::submit() { return DialogItemText::submit() && nameRule(control, value); }

bool DialogItemMoveFrameText::submit() {
  if (!DialogItemText::submit()) return false;
  static const std::wregex kMove(L"^[0-9]+([.]?[0-9]+|f)?$");
  if (std::regex_match(value, kMove)) return true;
  showRowMessage(control, kInvalidValue);
  return false;
}

void DialogItemFile::measure() { buttonWidth = Ui::measureDialogText(translateDialog(buttonText), false).x + 32; }

void DialogItemFile::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  const std::int32_t editWidth = std::max(0, w - buttonWidth);
  control = createControl(dialog, nullptr, L"Edit", kEditStyle, L"", 0, x, y, editWidth, h);
  attachHook(*this);
  Ui::setControlText(control, value);
  createControl(dialog, nullptr, L"Button", 0xC00, buttonText != nullptr ? buttonText : L"", buttonId, x + editWidth, y,
                buttonWidth, h);
}

// Combo boxes.
void DialogItemComboBox::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  control = createControl(dialog, nullptr, L"ComboBox", kComboStyle, L"", 0, x, y, w, h);
  attachHook(*this);
  Ui::setControlText(control, value);
  for (const std::wstring& choice : choices)
    Ui::sendControlMessage(control, Ui::CB_ADDSTRING, 0, reinterpret_cast<Ui::LPARAM>(choice.c_str()));
}

void DialogItemComboBox::update() {
  if (refill) {
    refill(choices);
    Ui::sendControlMessage(control, Ui::CB_RESETCONTENT, 0, 0);
    for (const std::wstring& choice : choices)
      Ui::sendControlMessage(control, Ui::CB_ADDSTRING, 0, reinterpret_cast<Ui::LPARAM>(choice.c_str()));
  }
  Ui::setControlText(control, value);
}

bool DialogItemComboBox::readText() { return textRule(control, value, required); }
bool DialogItemComboBox::submit() { return readText(); }
bool DialogItemNameComboBox::submit() { return readText() && nameRule(control, value); }
bool DialogItemNameFolderComboBox::submit() { return readText() && folderRule(control, value); }

// Fixed list.
void DialogItemListBox::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  control = createControl(dialog, nullptr, L"ComboBox", kListStyle, L"", 0, x, y, w, h);
  attachHook(*this);
  for (const std::wstring& choice : choices) {
    const std::wstring shown = translateDialog(choice.c_str());
    Ui::sendControlMessage(control, Ui::CB_ADDSTRING, 0, reinterpret_cast<Ui::LPARAM>(shown.c_str()));
  }
  Ui::sendControlMessage(control, Ui::CB_SETCURSEL, static_cast<Ui::WPARAM>(selectedIndex), 0);
}

bool DialogItemListBox::submit() {
  const Ui::LRESULT chosen = Ui::sendControlMessage(control, Ui::CB_GETCURSEL, 0, 0);
  if (chosen != Ui::CB_ERR) selectedIndex = static_cast<int>(chosen);
  return true;
}

void DialogItemListBox::selectText(const std::wstring& text) {
  const auto found = std::find(choices.begin(), choices.end(), text);
  if (found != choices.end()) selectedIndex = static_cast<int>(found - choices.begin());
}

// Static text.
DialogItemStatic::DialogItemStatic(std::wstring shown) : text(std::move(shown)) {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  iconSize = static_cast<std::int32_t>(std::lround(32.0 * (settings != nullptr ? settings->dpiScale : 1.0f)));
}

void DialogItemStatic::measure() {
  const Ui::POINT size = Ui::measureDialogText(translateDialog(text.c_str()), bold);
  width = size.x;
  height = size.y + ((textStyle & Ui::WS_BORDER) != 0 ? 8 : 0);
  if (icon != 0) {
    width += iconSize + 8;
    height = std::max(height, iconSize);
  }
}

void DialogItemStatic::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  std::int32_t textX = x;
  if (icon != 0) {
    HCONTROL picture = createControl(dialog, nullptr, L"Static", 0x43, L"", 0, x, y, iconSize, iconSize);
    Ui::sendControlMessage(picture, Ui::STM_SETIMAGE, icon, 0);
    textX += iconSize + 8;
  }
  control = createControl(dialog, nullptr, L"Static", textStyle | kCenterImage, text, 0, textX, y, w, h);
  if (bold) Ui::setControlBold(control, true);
}

// Confirmation buttons.
void DialogItemConfirmButton::measure() {
  const Ui::POINT cancel = Ui::measureDialogText(translateDialog(cancelText), true);
  const Ui::POINT confirm = Ui::measureDialogText(translateDialog(confirmText), true);
  cancelWidth = cancel.x + 32;
  width = confirm.x + 2 * cancelWidth + 32;
  height = confirm.y + 16;
}

void DialogItemConfirmButton::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  control = createControl(dialog, nullptr, L"Button", 0xC00, confirmText, kOkButtonId, x, y,
                          std::max(0, w - 2 * cancelWidth), h);
  Ui::setControlBold(control, true);
  HCONTROL cancel =
      createControl(dialog, nullptr, L"Button", 0xC00, cancelText, Ui::IDCANCEL, x + w - cancelWidth, y, cancelWidth, h);
  Ui::setControlBold(cancel, true);
}

// Numbers.
void DialogItemNumber::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  control = createControl(dialog, nullptr, L"Edit", kPlainEditStyle, L"", 0, x, y, w, h);
  attachHook(*this);
  Ui::setControlText(control, System::toWide(System::formatDecimal(value)));
}

bool DialogItemNumber::submit() {
  const std::optional<double> read = readDouble(trimmed(Ui::getControlText(control)));
  if (read) value = *read;
  if (read && minimum <= value && value <= maximum) return true;
  showRowMessage(control, kInvalidValue, System::format(L"(%.16lg - %.16lg)", minimum, maximum));
  return false;
}

void DialogItemInteger::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // Digits only would take "-5" as 5.
  const Ui::UINT style = minimum >= 0 && maximum >= 0 && !belowIsMinimum ? kNumberEditStyle : kPlainEditStyle;
  control = createControl(dialog, nullptr, L"Edit", style, L"", 0, x, y, w, h);
  attachHook(*this);
  update();
}

bool DialogItemInteger::submit() {
  if (belowIsMinimum) {
    // However far below: a number too long for an int is still below.
    const std::wstring text = Ui::getControlText(control);
    wchar_t* end = nullptr;
    const long long read = std::wcstoll(text.c_str(), &end, 10);
    if (end != text.c_str() && read <= minimum) {
      value = minimum;
      return true;
    }
  }
  return integerRule(control, value, minimum, maximum);
}
void DialogItemInteger::update() { Ui::setControlText(control, std::to_wstring(value)); }

void DialogItemImageSize::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  const std::int32_t half = std::max(0, (w - 4) / 2);
  widthEdit = createControl(dialog, nullptr, L"Edit", kNumberEditStyle, L"", 0, x, y, half, h);
  heightEdit = createControl(dialog, nullptr, L"Edit", kNumberEditStyle, L"", 0, x + half + 4, y, half, h);
  control = widthEdit;
  Ui::setControlText(widthEdit, std::to_wstring(imageWidth));
  Ui::setControlText(heightEdit, std::to_wstring(imageHeight));
}

bool DialogItemImageSize::submit() {
  return integerRule(widthEdit, imageWidth, minimum, maximum) && integerRule(heightEdit, imageHeight, minimum, maximum);
}

// Key code.
void DialogItemKeyCode::create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  control = createControl(dialog, nullptr, L"Edit", kPlainEditStyle, L"", 0, x, y, w, h);
  Ui::sendControlMessage(control, Ui::EM_SETCUEBANNER, 1, reinterpret_cast<Ui::LPARAM>(L"キーを入力してください"));
  Ui::setControlHook(control, [this](HCONTROL, Ui::UINT message, Ui::WPARAM wParam, Ui::LPARAM) {
    return capture(message, wParam);
  });
  update();
}

bool DialogItemKeyCode::capture(Ui::UINT message, Ui::WPARAM wParam) {
  switch (message) {
    case Ui::WM_SETFOCUS: Ui::setControlText(control, L""); return false;
    case Ui::WM_KILLFOCUS: update(); return false;
    case Ui::WM_KEYDOWN:
    case Ui::WM_SYSKEYDOWN: {
      const auto key = static_cast<std::int32_t>(wParam);
      if (key >= 16 && key <= 18) return true;
      std::int32_t value = key;
      if (Ui::isKeyDown(0x11)) value += 0x4000;
      if (Ui::isKeyDown(0x10)) value += 0x2000;
      if (Ui::isKeyDown(0x12)) value += 0x1000;
      code = Window::ShortcutManager::keyName(value) != nullptr ? value : 0;
      update();
      return true;
    }
    case Ui::WM_KEYUP:
    case Ui::WM_SYSKEYUP:
    case Ui::WM_CHAR:
    case Ui::WM_SYSCHAR:
    case Ui::WM_CONTEXTMENU: return true;
    default: return false;
  }
}

void DialogItemKeyCode::update() {
  Ui::setControlText(control, code != 0 ? Window::Shortcut::getCodeName(code) : std::wstring());
}

// The add operations.
DialogItemText* DialogTemplate::addNameField(const std::wstring& initial, bool required) {
  return add(std::make_unique<DialogItemText>(L"名前", initial, required));
}
DialogItemText* DialogTemplate::addText(const wchar_t* label, const std::wstring& initial) {
  return add(std::make_unique<DialogItemText>(label, initial, false));
}
DialogItemNameText* DialogTemplate::addNameText(const wchar_t* label, const std::wstring& initial) {
  return add(std::make_unique<DialogItemNameText>(label, initial, true));
}
DialogItemMoveFrameText* DialogTemplate::addMoveFrameText(const wchar_t* label, const std::wstring& initial) {
  return add(std::make_unique<DialogItemMoveFrameText>(label, initial));
}
DialogItemListBox* DialogTemplate::addListBox(const wchar_t* label, int selected) {
  return add(std::make_unique<DialogItemListBox>(label, selected));
}
DialogItemStatic* DialogTemplate::addStatic(const std::wstring& text) {
  return add(std::make_unique<DialogItemStatic>(text));
}
DialogItemMargin* DialogTemplate::addMargin(std::int32_t margin) { return add(std::make_unique<DialogItemMargin>(margin)); }
DialogItemNumber* DialogTemplate::addNumber(const wchar_t* label, double value, double minimum, double maximum) {
  return add(std::make_unique<DialogItemNumber>(label, value, minimum, maximum));
}
DialogItemInteger* DialogTemplate::addInteger(const wchar_t* label, std::int32_t value, std::int32_t minimum,
                                              std::int32_t maximum) {
  return add(std::make_unique<DialogItemInteger>(label, value, minimum, maximum));
}

}  // namespace Dialog
