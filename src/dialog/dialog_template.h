#pragma once
// The dialog toolkit: every settings and input dialog is described at run
// time by a title, an ordered list of rows (a label and one control each)
// and optional extra buttons, laid out in one column and shown modally over
// the main window. A dialog object lives on its caller's stack: the caller
// adds rows (each add returns the row, whose value it reads afterwards),
// calls create, and reads the rows when create returned true.
//
// Modes (the OK button, what Enter does and where the dialog opens):
//   0 automatic: OK with more than one row or a row of its own height;
//     without OK, Enter submits and the dialog opens at the pointer; with
//     OK, Enter submits only when "EnableEnterSubmit" is set, centred.
//   1 always OK (Enter as above), centred; 2 never OK, Enter submits, at
//   the pointer; 3 confirmation: no OK, Enter ignored, centred.
// Either place is moved onto the free area of the screen it falls on.
// Submitting asks every row in order and stops at the first that refuses
// (it shows its own message and the dialog stays open).
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"

namespace Dialog {

using Platform::Ui::HCONTROL;
using Platform::Ui::HDIALOG;

// The toolkit's OK id; IDOK (1) is the Enter key.
constexpr int kOkButtonId = 6;
constexpr int kExtraButtonId = 10000;

class DialogItemText;
class DialogItemNameText;
class DialogItemMoveFrameText;
class DialogItemListBox;
class DialogItemStatic;
class DialogItemMargin;
class DialogItemNumber;
class DialogItemInteger;

class DialogItem {
 public:
  DialogItem() = default;
  explicit DialogItem(const wchar_t* itemLabel) : label(itemLabel) {}
  virtual ~DialogItem() = default;
  DialogItem(const DialogItem&) = delete;
  DialogItem& operator=(const DialogItem&) = delete;

  // Creates the row's controls at that place (dialog client pixels).
  virtual void create(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // Reads the control and validates; false keeps the dialog open.
  virtual bool submit();
  // Writes the stored value into the control.
  virtual void update();
  // A notification from the row's control; the result goes back to it.
  virtual bool notify(Platform::Ui::NMHDR& header);
  // Sets the width and height wishes.
  virtual void measure() {}

  // A child control with the text through the Dialog table and the hook
  // installed when the row has one; a null parent is the row's container.
  // Throws when it cannot be made.
  HCONTROL createControl(HDIALOG dialog, HCONTROL parent, const wchar_t* className, Platform::Ui::UINT style,
                         const std::wstring& text, int id, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height);

  // Not owned; null or empty for a row without label.
  const wchar_t* label = nullptr;
  std::int32_t width = 0;
  // 0: one row height, set by the layout.
  std::int32_t height = 0;
  HCONTROL control = nullptr;
  // Sees the main control's messages first; true consumes them.
  Platform::Ui::ControlHook hook;
  // The control the row's controls are made in (a list view for its cell
  // editors); null for the dialog.
  HCONTROL container = nullptr;
};

class DialogTemplate {
 public:
  struct ExtraButton {
    const wchar_t* text = nullptr;
    std::function<void()> command;
    // 0: four row heights.
    std::int32_t width = 0;
    int id = 0;
  };

  explicit DialogTemplate(const wchar_t* dialogTitle) : title(dialogTitle) {}
  virtual ~DialogTemplate() = default;
  DialogTemplate(const DialogTemplate&) = delete;
  DialogTemplate& operator=(const DialogTemplate&) = delete;

  // Sees every message after the toolkit's own handling.
  virtual bool procMessage(HDIALOG dialog, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam,
                           Platform::Ui::LPARAM lParam);
  // All controls exist.
  virtual void onInitialize() {}

  // True when the user confirmed and every row submitted. A null owner is
  // the main window.
  bool create(std::int32_t minimumWidth, Platform::Ui::HWND owner = nullptr);

  template <typename Row>
  Row* add(std::unique_ptr<Row> row) {
    Row* added = row.get();
    rows.push_back(std::move(row));
    return added;
  }
  // The rows with an add operation (labels are not copied).
  DialogItemText* addNameField(const std::wstring& initial, bool required);
  DialogItemText* addText(const wchar_t* label, const std::wstring& initial);
  DialogItemNameText* addNameText(const wchar_t* label, const std::wstring& initial);
  DialogItemMoveFrameText* addMoveFrameText(const wchar_t* label, const std::wstring& initial);
  DialogItemListBox* addListBox(const wchar_t* label, int selected);
  DialogItemStatic* addStatic(const std::wstring& text);
  DialogItemMargin* addMargin(std::int32_t margin);
  DialogItemNumber* addNumber(const wchar_t* label, double value, double minimum, double maximum);
  DialogItemInteger* addInteger(const wchar_t* label, std::int32_t value, std::int32_t minimum, std::int32_t maximum);

  // Appends an extra button entry (id 10000 + its index); an entry without
  // text only reserves the id for a row's own button.
  int addExtraButton(const wchar_t* text, std::function<void()> command, std::int32_t buttonWidth = 0);

  // The row height of the dialogs' font.
  static std::int32_t rowHeight();

  const wchar_t* title;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool showOkButton = false;
  bool ignoreEnter = false;
  bool centered = false;
  std::int32_t mode = 0;
  std::vector<std::unique_ptr<DialogItem>> rows;
  std::vector<ExtraButton> extraButtons;
  // The dialog while it runs.
  HDIALOG window = nullptr;

 private:
  bool dialogProc(HDIALOG dialog, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam,
                  Platform::Ui::LPARAM lParam);
  void layout(HDIALOG dialog);
  // Opens the laid-out dialog where its mode says, within the free area of
  // the screen it opens on; taller than that area, its tallest row of its
  // own height (a list, which scrolls) gives up the difference.
  void place(HDIALOG dialog);
  void shrinkTallestRow(std::int32_t excess);
  void submit(HDIALOG dialog);
  std::int32_t minimumWidth_ = 0;
};

// Texts of the Dialog translation table.
std::wstring translateDialog(const wchar_t* text);

}  // namespace Dialog
