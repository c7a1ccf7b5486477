#pragma once
// The one pop-up list box that selection controls open below themselves to
// offer choices. The caller initialises it (hidden and empty), adds the
// items with their callbacks and the current choice, and shows it; the
// list follows the mouse, runs the callback of the clicked item and closes
// (a Ctrl+click keeps it open), closes on Escape and when it loses the
// focus, and scrolls two items per wheel turn. While it is shown the main
// window's procedure hides it on a left press and keeps right presses and
// context menus from the controls.
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/ui/list_box.h"

namespace Window {

class ListBox {
 public:
  // Makes the window on first use; then hides and empties it.
  static void initialize();
  // Appends an item (the text as given) and returns its index.
  static int addItem(const std::wstring& text, std::function<void()> callback);
  static void setCurrentIndex(int index) { currentIndex = index; }
  // Opens below the control at a client point (above the point when the
  // screens end below); a no-op while shown. owner identifies the opener.
  static void show(std::int32_t clientX, std::int32_t clientY, std::int32_t width, std::int32_t controlHeight,
                   const void* owner);
  static void hide();
  // Runs the callback of the selected item.
  static void select();
  // Moves the selection by delta items (clamped) and runs it.
  static void moveSelection(int delta);
  static bool isShown() { return shown; }
  static bool listBoxProc(Platform::Ui::HLISTBOX list, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam,
                          Platform::Ui::LPARAM lParam);

  static inline Platform::Ui::HLISTBOX window = nullptr;
  static inline bool shown = false;
  static inline const void* owner = nullptr;
  static inline int currentIndex = -1;
  static inline std::unordered_map<int, std::function<void()>> callbacks;
};

}  // namespace Window
