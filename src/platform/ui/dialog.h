#pragma once
// Modal dialogs built at run time in the shape of Win32's dialog manager:
// an empty captioned dialog over an owner window whose procedure gets
// WM_INITDIALOG (it creates its controls and places the dialog there) and
// WM_COMMAND, and child controls of the classes "Static", "Edit",
// "ComboBox" and "Button" made by class name, style, text and id.
//
// Commands reach the procedure as WM_COMMAND with (id, notification) in
// wParam and the control in lParam: BN_CLICKED from a button, EN_UPDATE
// when an edit's text changed (also when the program set it), EN_KILLFOCUS
// and CBN_KILLFOCUS when an edit or combo box lost the focus. The Enter key
// sends IDOK, Esc and the close box IDCANCEL; the dialog ends only through
// endDialog. A control hook sees the control's key, character and focus
// messages first; true consumes them.
//
// Positions: a dialog's place is its frame's top-left corner on the screen
// and adjustDialogRect gives the frame around a client area; controls are
// in client pixels of their parent.
//
// Test mode (dialog_test.h): the dialog is made and initialised as usual,
// then the next scripted action plays the user on it instead of a modal
// loop; a dialog still open after it is cancelled (EndDialog 0).
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_test.h"
#include "platform/ui/window.h"

namespace Platform::Ui {

struct ControlWindow;
using HCONTROL = ControlWindow*;

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr LRESULT DLGC_WANTALLKEYS = 4;

// Notifications.
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT EN_KILLFOCUS = 0x200;
constexpr UINT EN_UPDATE = 0x400;

// Styles the classes honour.
constexpr UINT WS_BORDER = 0x00800000;
constexpr UINT WS_TABSTOP = 0x00010000;
constexpr UINT ES_NUMBER = 0x2000;
constexpr UINT CBS_DROPDOWN = 0x2;
constexpr UINT CBS_DROPDOWNLIST = 0x3;
constexpr UINT SS_ICON = 0x3;

// Combo box messages (strings by pointer in lParam).
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr LRESULT CB_ERR = -1;
// The grey text shown while an edit is empty (lParam: const wchar_t*).
constexpr UINT EM_SETCUEBANNER = 0x1501;
// A system icon on an SS_ICON static (wParam: the icon id).
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr WPARAM IDI_WARNING = 32515;

using DialogProc = std::function<bool(HDIALOG dialog, UINT message, WPARAM wParam, LPARAM lParam)>;
using ControlHook = std::function<bool(HCONTROL control, UINT message, WPARAM wParam, LPARAM lParam)>;

// The result given to endDialog; -1 with the last error set when no dialog
// could be made (ERROR_NOT_READY without an application).
std::intptr_t dialogBox(HWND owner, const std::wstring& caption, DialogProc procedure);
bool endDialog(HDIALOG dialog, std::intptr_t result);
HWND getDialogOwner(HDIALOG dialog);

// The frame's place on the screen and its outer size.
bool setDialogPos(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
bool getDialogRect(HDIALOG dialog, RECT* rect);
bool getDialogClientRect(HDIALOG dialog, RECT* rect);
// The client rectangle grown by the frame that dialogs get.
RECT adjustDialogRect(RECT client);

// The size of a text in the dialogs' font (bold or normal), in pixels.
POINT measureDialogText(const std::wstring& text, bool bold);

// Null with ERROR_CANNOT_FIND_WND_CLASS for another class. A null parent is
// the dialog itself.
HCONTROL createControl(HDIALOG dialog, HCONTROL parent, const std::wstring& className, UINT style,
                       const std::wstring& text, int id, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height);
LRESULT sendControlMessage(HCONTROL control, UINT message, WPARAM wParam, LPARAM lParam);
std::wstring getControlText(HCONTROL control);
bool setControlText(HCONTROL control, const std::wstring& text);
bool setControlBold(HCONTROL control, bool bold);
bool moveControl(HCONTROL control, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
bool showControl(HCONTROL control, bool show);
bool setControlFocus(HCONTROL control);
bool hasControlFocus(HCONTROL control);
// Client pixels of the dialog, and screen pixels.
bool getControlRect(HCONTROL control, RECT* rect);
bool getControlScreenRect(HCONTROL control, RECT* rect);
bool setControlHook(HCONTROL control, ControlHook hook);
int getControlId(HCONTROL control);
std::wstring getControlClass(HCONTROL control);
UINT getControlStyle(HCONTROL control);
bool isControlVisible(HCONTROL control);

// What the test script uses to play the user.
HCONTROL findControl(HDIALOG dialog, int id);
std::vector<HCONTROL> dialogControls(HDIALOG dialog);
// Types over the text (as the user does, so the hook and the notifications
// follow), presses a button, a key in the focused control (with
// 0x4000 Ctrl, 0x2000 Shift, 0x1000 Alt), Enter and Esc on the dialog, and
// chooses an entry of a combo box list.
bool typeText(HCONTROL control, const std::wstring& text);
bool clickControl(HCONTROL control);
bool pressKey(HCONTROL control, std::uint32_t codeWithModifiers);
bool pressEnter(HDIALOG dialog);
bool pressEscape(HDIALOG dialog);
bool chooseEntry(HCONTROL control, int index);
bool isDialogEnded(HDIALOG dialog);

}  // namespace Platform::Ui
