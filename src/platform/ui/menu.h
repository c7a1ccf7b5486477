#pragma once
// Native menus in the shape the program uses Win32 menus: a menu bar attached
// to a window and pop-up menus, holding string items with command ids,
// separators and sub-menus; items are enabled or greyed, checked (with a
// check mark or, for radio items, a dot) and re-labelled by command id
// (searched through the sub-menus) or by position. An item's text may carry
// "&" before an access key and a tab before the key text shown at its right.
//
// Messages of the menu bar go to its window's procedure: WM_INITMENUPOPUP
// (the menu handle, its position) before a drop-down menu opens, and
// WM_COMMAND (the id, lParam 0) queued when an item is chosen. A pop-up
// tracked with TPM_RETURNCMD returns the chosen id instead (0 for none);
// with TPM_NONOTIFY it sends no WM_INITMENUPOPUP.
//
// Deleting an item that holds a sub-menu destroys the sub-menu; destroying
// a menu destroys its sub-menus. User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace Platform::Ui {

struct Menu;
using HMENU = Menu*;
using UINT_PTR = std::uintptr_t;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MFT_RADIOCHECK = 0x0200;

constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

constexpr std::uint32_t ERROR_INVALID_MENU_HANDLE = 1401;
constexpr std::uint32_t ERROR_MENU_ITEM_NOT_FOUND = 1456;

HMENU createMenu();
HMENU createPopupMenu();
bool destroyMenu(HMENU menu);
bool isMenu(HMENU menu);

// Inserts before the item at a position (MF_BYPOSITION; a position past
// the end appends). With MF_POPUP the new item holds the sub-menu given as
// idOrMenu (the parent then owns it); with MF_SEPARATOR it is a separator.
bool insertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, const std::wstring& text);
bool appendMenu(HMENU menu, UINT flags, UINT_PTR idOrMenu, const std::wstring& text);
bool deleteMenu(HMENU menu, UINT item, UINT flags);
int getMenuItemCount(HMENU menu);
// The id of the item at the position; 0xFFFFFFFF for a sub-menu or a
// separator, or a position out of range.
UINT getMenuItemID(HMENU menu, int position);
HMENU getSubMenu(HMENU menu, int position);

// The previous state (MF_GRAYED, MF_CHECKED bits), or -1 when the item is
// not found. The menu bar shows a change after drawMenuBar.
int enableMenuItem(HMENU menu, UINT item, UINT flags);
int checkMenuItem(HMENU menu, UINT item, UINT flags);
// MF_GRAYED, MF_CHECKED, MF_POPUP and MF_SEPARATOR bits; 0xFFFFFFFF when
// not found.
UINT getMenuState(HMENU menu, UINT item, UINT flags);
bool getMenuString(HMENU menu, UINT item, std::wstring* text, UINT flags);
// Replaces the item's text, keeping its id, state and sub-menu.
bool setMenuString(HMENU menu, UINT item, const std::wstring& text, UINT flags);
// Gives the item the radio-check style (MFT_RADIOCHECK).
bool setMenuItemRadio(HMENU menu, UINT item, UINT flags);

// Attaches the menu bar above the window's client area (the client size
// stays; the window grows by the bar), or detaches it with null.
bool setMenu(HWND window, HMENU menu);
HMENU getMenu(HWND window);
bool drawMenuBar(HWND window);

// Shows the pop-up at the screen point and runs until an item is chosen or
// the menu is dismissed; the owner's procedure gets the notifications. The
// menu takes the mouse capture from the window that holds it.
UINT trackPopupMenu(HMENU menu, UINT flags, std::int32_t x, std::int32_t y, HWND owner);
// Closes the menu that is open (a tracked pop-up or a drop-down of the bar).
bool endMenu();

}  // namespace Platform::Ui
