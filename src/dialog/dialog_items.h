#pragma once
// The row kinds of the dialog toolkit: text, name and frame-move fields,
// editable and fixed drop-down lists, static text with an optional icon,
// margins, a pair of confirmation buttons, decimal and integer fields, a
// file field with a browse button, a key-code field and an image-size
// pair. A row keeps its value after the dialog closes. A rejected input
// shows its message in the tooltip just under the control for 3 seconds
// and keeps the dialog open; the control keeps the rejected text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialog/dialog_template.h"

namespace Dialog {

// Shows a refusal under the control: the title through the Message table,
// a space and the detail.
void showRowMessage(HCONTROL control, const std::wstring& title, const std::wstring& detail = L"");

class DialogItemText : public DialogItem {
 public:
  DialogItemText(const wchar_t* itemLabel, std::wstring initial, bool isRequired)
      : DialogItem(itemLabel), value(std::move(initial)), required(isRequired) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override;
  void update() override;

  std::wstring value;
  bool required;
};

// A name: none of \ / : * ? " ' < > | % = , .
class DialogItemNameText : public DialogItemText {
 public:
  using DialogItemText::DialogItemText;
  bool submit() override;
};

// Seconds ("30", "1.5") or frames ("5f").
class DialogItemMoveFrameText : public DialogItemText {
 public:
  DialogItemMoveFrameText(const wchar_t* itemLabel, std::wstring initial)
      : DialogItemText(itemLabel, std::move(initial), true) {}
  bool submit() override;
};

// An edit with a button at its right end whose command is the dialog's
// extra-button entry of the same id.
class DialogItemFile : public DialogItemText {
 public:
  DialogItemFile(const wchar_t* itemLabel, std::wstring initial, const wchar_t* text, int id)
      : DialogItemText(itemLabel, std::move(initial), false), buttonText(text), buttonId(id) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  void measure() override;

  const wchar_t* buttonText;
  std::int32_t buttonWidth = 0;
  int buttonId;
};

// An editable drop-down list; the choices are not translated.
class DialogItemComboBox : public DialogItem {
 public:
  DialogItemComboBox(const wchar_t* itemLabel, std::wstring initial)
      : DialogItem(itemLabel), value(std::move(initial)) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override;
  // Refills the choices (when a refill is set) and writes the value.
  void update() override;

  std::wstring value;
  bool required = false;
  std::vector<std::wstring> choices;
  std::function<void(std::vector<std::wstring>&)> refill;

 protected:
  bool readText();
};

class DialogItemNameComboBox : public DialogItemComboBox {
 public:
  using DialogItemComboBox::DialogItemComboBox;
  bool submit() override;
};

// A menu path: single backslashes separate the levels.
class DialogItemNameFolderComboBox : public DialogItemComboBox {
 public:
  using DialogItemComboBox::DialogItemComboBox;
  bool submit() override;
};

// A fixed list of translated choices; its value is the chosen index.
class DialogItemListBox : public DialogItem {
 public:
  DialogItemListBox(const wchar_t* itemLabel, int selected) : DialogItem(itemLabel), selectedIndex(selected) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override;
  void addItem(const std::wstring& text) { choices.push_back(text); }
  // The first choice equal to the text; unchanged when none is.
  void selectText(const std::wstring& text);

  int selectedIndex;
  std::vector<std::wstring> choices;
};

class DialogItemStatic : public DialogItem {
 public:
  explicit DialogItemStatic(std::wstring shown);
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override { return true; }
  void update() override {}
  void measure() override;

  std::int32_t iconSize;
  std::wstring text;
  Platform::Ui::UINT textStyle = 0;
  // A system icon id (IDI_WARNING), 0 for none.
  Platform::Ui::WPARAM icon = 0;
  bool bold = false;
};

class DialogItemMargin : public DialogItem {
 public:
  explicit DialogItemMargin(std::int32_t margin) { height = margin; }
  void create(HDIALOG, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  bool submit() override { return true; }
  void update() override {}
};

// Two bold buttons: the confirm button (the OK id) and the cancel button.
class DialogItemConfirmButton : public DialogItem {
 public:
  DialogItemConfirmButton(const wchar_t* confirm, const wchar_t* cancel) : confirmText(confirm), cancelText(cancel) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override { return true; }
  void update() override {}
  void measure() override;

  std::int32_t cancelWidth = 0;
  const wchar_t* confirmText;
  const wchar_t* cancelText;
};

class DialogItemNumber : public DialogItem {
 public:
  DialogItemNumber(const wchar_t* itemLabel, double initial, double low, double high)
      : DialogItem(itemLabel), value(initial), minimum(low), maximum(high) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override;

  double value, minimum, maximum;
};

class DialogItemInteger : public DialogItem {
 public:
  DialogItemInteger(const wchar_t* itemLabel, std::int32_t initial, std::int32_t low, std::int32_t high)
      : DialogItem(itemLabel), value(initial), minimum(low), maximum(high) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override;
  void update() override;

  std::int32_t value, minimum, maximum;
  // The row takes a value below the minimum, sign included, as the
  // minimum (a limit where 0 or less means none).
  bool belowIsMinimum = false;
};

// Captures the next key with its modifiers (0x4000 Ctrl, 0x2000 Shift,
// 0x1000 Alt); a key without a name gives 0.
class DialogItemKeyCode : public DialogItem {
 public:
  DialogItemKeyCode(const wchar_t* itemLabel, std::int32_t initial) : DialogItem(itemLabel), code(initial) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override { return true; }
  void update() override;

  std::int32_t code;

 private:
  bool capture(Platform::Ui::UINT message, Platform::Ui::WPARAM wParam);
};

class DialogItemImageSize : public DialogItem {
 public:
  DialogItemImageSize(const wchar_t* itemLabel, std::int32_t w, std::int32_t h, std::int32_t low, std::int32_t high)
      : DialogItem(itemLabel), imageWidth(w), imageHeight(h), minimum(low), maximum(high) {}
  void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override;
  bool submit() override;

  std::int32_t imageWidth, imageHeight, minimum, maximum;
  HCONTROL widthEdit = nullptr;
  HCONTROL heightEdit = nullptr;
};

}  // namespace Dialog
