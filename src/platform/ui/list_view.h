#pragma once
// The report-style list view of the dialogs ("SysListView32", made with
// createControl): columns with titles and widths, one line per item that
// the caller names by a parameter, optional check boxes, single selection.
// It keeps no texts: every cell's text is asked for when it is shown, by
// WM_NOTIFY LVN_GETDISPINFOW to the dialog procedure.
//
// Notifications (WM_NOTIFY to the dialog procedure, lParam an NMHDR that
// heads the structure of its code): LVN_GETDISPINFOW (NMLVDISPINFOW, the
// receiver fills text), LVN_COLUMNCLICK (NMLISTVIEW, subItem = the column),
// LVN_ITEMCHANGED (NMLISTVIEW, after a line's check state changed, also by
// the view itself), LVN_BEGINSCROLL (NMHDR, before the lines scroll).
//
// Mouse messages of the lines' area go to the control's hook first as
// WM_MOUSEMOVE, WM_LBUTTONDOWN/UP and WM_RBUTTONDOWN/UP with the point in
// lParam (x low word, y high word, signed), in pixels of that area; the
// header above it is not part of it. A control that takes the capture
// keeps it until it releases it, and then hears WM_CAPTURECHANGED. Its
// child controls (editors placed over cells, made with the list view as
// parent) report losing the focus to the list view's hook as WM_COMMAND,
// not to the dialog. The hook hears WM_DESTROY before the dialog goes.
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/dialog.h"

namespace Platform::Ui {

constexpr UINT WM_NOTIFY = 0x004E;

struct NMHDR {
  HCONTROL from = nullptr;
  int id = 0;
  int code = 0;
};

constexpr int LVN_ITEMCHANGED = -101;
constexpr int LVN_COLUMNCLICK = -108;
constexpr int LVN_GETDISPINFOW = -177;
constexpr int LVN_BEGINSCROLL = -180;

struct NMLISTVIEW {
  NMHDR hdr;
  int item = -1;
  int subItem = 0;
  UINT newState = 0;
  UINT oldState = 0;
  LPARAM param = 0;
};

struct NMLVDISPINFOW {
  NMHDR hdr;
  int item = -1;
  int subItem = 0;
  LPARAM param = 0;
  std::wstring text;
};

// Styles and states.
constexpr UINT LVS_EX_CHECKBOXES = 0x4;
constexpr UINT LVIS_SELECTED = 0x2;
// The check box's state image: 1 unchecked, 2 checked.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT indexToStateImageMask(UINT index) { return index << 12; }

// Hit tests.
constexpr UINT LVHT_NOWHERE = 0x1;
constexpr UINT LVHT_ONITEMLABEL = 0x4;
constexpr UINT LVHT_ONITEMSTATEICON = 0x8;
struct LVHITTESTINFO {
  POINT pt{0, 0};
  UINT flags = 0;
  int item = -1;
  int subItem = -1;
};

constexpr LPARAM makePointParam(std::int32_t x, std::int32_t y) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr POINT pointFromParam(LPARAM lParam) {
  return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

bool listViewSetExtendedStyle(HCONTROL list, UINT exStyle);
// The new column's index, -1 on failure.
int listViewInsertColumn(HCONTROL list, int column, const std::wstring& title, std::int32_t width);
// The new line's index (a line past the end appends), -1 on failure.
int listViewInsertItem(HCONTROL list, int line, LPARAM param);
int listViewGetItemCount(HCONTROL list);
int listViewGetColumnCount(HCONTROL list);
// The column's title and a cell's text as the view shows them (a cell's
// asked for as when it is drawn); empty out of range.
std::wstring listViewGetColumnTitle(HCONTROL list, int column);
std::wstring listViewGetItemText(HCONTROL list, int line, int column);
bool listViewGetItemParam(HCONTROL list, int line, LPARAM* param);
bool listViewSetItemParam(HCONTROL list, int line, LPARAM param);
// The line whose parameter it is, -1 when none.
int listViewFindParam(HCONTROL list, LPARAM param);
// The state bits of the mask: LVIS_SELECTED, LVIS_STATEIMAGEMASK.
UINT listViewGetItemState(HCONTROL list, int line, UINT mask);
bool listViewSetItemState(HCONTROL list, int line, UINT state, UINT mask);
// Asks for the line's texts again (-1: every line).
bool listViewUpdate(HCONTROL list, int line);
// Orders the lines by the comparison of their parameters (below, equal or
// above zero).
bool listViewSortItems(HCONTROL list, const std::function<int(LPARAM, LPARAM)>& compare);
// The line and column under hit->pt; -1 when none.
int listViewSubItemHitTest(HCONTROL list, LVHITTESTINFO* hit);
// Scrolls by whole lines (dy pixels, at least one line when not 0).
bool listViewScroll(HCONTROL list, std::int32_t dx, std::int32_t dy);
// The cell's text rectangle in pixels of the lines' area.
bool listViewGetSubItemRect(HCONTROL list, int line, int column, RECT* rect);
// The lines' area.
bool listViewGetClientRect(HCONTROL list, RECT* rect);
int listViewGetTopIndex(HCONTROL list);

bool setControlCursor(HCONTROL control, std::uint32_t systemCursor);
std::uint32_t getControlCursor(HCONTROL control);
bool setControlCapture(HCONTROL control);
bool releaseControlCapture(HDIALOG dialog);
HCONTROL getControlCapture(HDIALOG dialog);
// The dialog itself takes the keyboard focus from its controls.
bool setDialogFocus(HDIALOG dialog);

// What the test script uses: a mouse message on the control as the user
// makes it (point in the control's own pixels; for a list view, of its
// lines' area), and a click on a column title.
bool sendMouse(HCONTROL control, UINT message, std::int32_t x, std::int32_t y);
bool clickColumnTitle(HCONTROL list, int column);

}  // namespace Platform::Ui
