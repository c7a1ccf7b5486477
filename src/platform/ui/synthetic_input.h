#pragma once
// Input made up by tests: display events as the desktop would deliver them
// to a window of this layer (mouse, wheel, keys with their text, input
// method compositions, file drags) and to the open menus. Each call
// delivers its event synchronously; key messages then wait in the queue
// until flushInput or the loop serves them (input.h).
//
// Points are client pixels of the window. User-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/list_box.h"
#include "platform/ui/window.h"

namespace Platform::Ui::Synthetic {

enum Modifier : std::uint32_t { None = 0, Ctrl = 1, Shift = 2, Alt = 4 };

// button: WM_LBUTTONDOWN or WM_RBUTTONDOWN (the press); the matching
// release is sent by mouseRelease.
void mouseMove(HWND window, std::int32_t x, std::int32_t y, std::uint32_t modifiers = None, bool leftHeld = false);
void mousePress(HWND window, UINT button, std::int32_t x, std::int32_t y, std::uint32_t modifiers = None);
void mouseRelease(HWND window, UINT button, std::int32_t x, std::int32_t y, std::uint32_t modifiers = None);
void wheel(HWND window, std::int32_t x, std::int32_t y, std::int32_t delta, std::uint32_t modifiers = None);
void leave(HWND window);

// A key press of a virtual key with the text it types (empty for none).
void keyPress(HWND window, std::uint32_t virtualKey, const std::u16string& text = u"",
              std::uint32_t modifiers = None, bool autoRepeat = false);
void keyRelease(HWND window, std::uint32_t virtualKey, std::uint32_t modifiers = None);
// Serves the queued key messages now.
void flushInput();

// An input method changes its composition: preedit is the text being
// composed (empty when the composition ends), commit a finished text.
void imeEvent(HWND window, const std::u16string& preedit, const std::u16string& commit);

// A drag of files from the desktop; the result is whether the window shows
// that a drop would copy them.
bool dragEnter(HWND window, const std::vector<std::wstring>& files, std::int32_t x, std::int32_t y);
bool dragMove(HWND window, std::int32_t x, std::int32_t y);
void dragLeave(HWND window);
bool drop(HWND window, std::int32_t x, std::int32_t y);
// A drag of plain text (no files).
bool dragTextEnter(HWND window, const std::wstring& text, std::int32_t x, std::int32_t y);

// Opens the drop-down menu of the menu bar at a position.
bool openMenuBarMenu(HWND window, int position);
// Chooses the item with the id in the open pop-up menu or its sub-menus,
// as the user would with the keyboard.
bool chooseMenuItem(UINT id);
// The same for the item whose text (before a tab) is the text.
bool chooseMenuItemText(const std::wstring& text);
// Whether a menu is open.
bool isMenuOpen();

// The mouse moves onto the item of a shown list box and presses it.
bool listBoxClickItem(HLISTBOX list, int index, std::uint32_t modifiers = None);
// The mouse moves onto the item without pressing.
bool listBoxHoverItem(HLISTBOX list, int index);
// A wheel turn over the list (delta in multiples of 120).
void listBoxWheel(HLISTBOX list, std::int32_t delta);
void listBoxKey(HLISTBOX list, std::uint32_t virtualKey);

}  // namespace Platform::Ui::Synthetic
