#pragma once
// A pop-up list box in the shape of Win32's "ListBox" class with a
// subclassed procedure: a borderless list of text items with a vertical
// scroll bar when they do not fit, one selected item, owned by a window.
//
// The hook sees the list's keys, mouse moves, left presses, wheel turns and
// the loss of focus (as WM_KEYDOWN, WM_MOUSEMOVE, WM_LBUTTONDOWN with
// MK_CONTROL while Ctrl is held, WM_MOUSEWHEEL and WM_KILLFOCUS; points are
// the list's client pixels) before the list handles them; true stops the
// list's own handling. The list closes itself when the user clicks outside
// it, which the hook hears as WM_KILLFOCUS.
//
// Indexes count from 0; -1 is LB_ERR (none). User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace Platform::Ui {

struct ListBoxWindow;
using HLISTBOX = ListBoxWindow*;
using ListBoxHook = bool (*)(HLISTBOX list, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int LB_ERR = -1;

// Hidden and empty; null with the last error set without an application.
HLISTBOX createListBox(HWND owner, ListBoxHook hook);
void destroyListBox(HLISTBOX list);
// A font of the family with a pixel height (negative: character height).
bool listBoxSetFont(HLISTBOX list, const std::wstring& face, std::int32_t height, std::int32_t weight);
int listBoxAddString(HLISTBOX list, const std::wstring& text);
bool listBoxResetContent(HLISTBOX list);
int listBoxGetCount(HLISTBOX list);
// The height of one item in pixels.
int listBoxGetItemHeight(HLISTBOX list);
// -1 clears the selection.
bool listBoxSetCurSel(HLISTBOX list, int index);
int listBoxGetCurSel(HLISTBOX list);
bool listBoxSetTopIndex(HLISTBOX list, int index);
int listBoxGetTopIndex(HLISTBOX list);
std::wstring listBoxGetText(HLISTBOX list, int index);
// The item under a screen point, or -1 (LBItemFromPt without scrolling).
int listBoxItemFromPoint(HLISTBOX list, POINT screen);
// Screen pixels of the window (border included).
bool listBoxSetPosition(HLISTBOX list, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
bool getListBoxRect(HLISTBOX list, RECT* rect);
bool listBoxShow(HLISTBOX list, bool show);
bool isListBoxVisible(HLISTBOX list);
// Takes the keyboard focus.
bool listBoxSetFocus(HLISTBOX list);
// Whether the vertical scroll bar shows.
bool listBoxHasScrollBar(HLISTBOX list);

}  // namespace Platform::Ui
