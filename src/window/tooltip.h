#pragma once
// Process-wide native helpers of the window framework: the one tracking
// tooltip that any control, panel or dialog shows at a screen point, and
// the notification-area icon that announces a finished file output.
//
// A tooltip's timeout is positive to hide it after that many milliseconds,
// negative to hide it at the next mouse move to another point or the next
// press, and 0 to keep it until it is hidden. Showing another text while a
// tip is shown moves and re-labels the same tip. Texts pass through the
// "Message" translation table and are cut to 1023 characters; a tip that
// would cross the right edge of the screens is moved left to end there.
//
// A tip that a target shows while the mouse service hands it a hover
// belongs to the pointer over that target: it goes when the pointer leaves
// the target or the target goes, and when objects or the scene change,
// since it may name an object that is no more.
//
// Where the desktop has no notification area, the notice shows for the
// same 5 seconds in a window of its own at the main window's lower right
// corner, and goes to the log.
//
// User-interface thread only; the timers call back on it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/tooltip.h"
#include "platform/ui/window.h"
#include "system/timer.h"

namespace Window {

class WindowControl;

class ToolTips {
 public:
  static constexpr std::size_t kMaxText = 1023;

  static void show(Platform::Ui::POINT screen, const std::wstring& text, std::int32_t timeout);
  // Below the cursor by the cursor's height.
  static void showAtCursor(const std::wstring& text, std::int32_t timeout);
  // Right of the control (2 pixels), at its top, until hidden.
  static void showBeside(const WindowControl& control, const std::wstring& text);
  // The translated title, a space and the text, below a native window for
  // 3 seconds.
  static void showBelowWindow(Platform::Ui::HWND window, const std::wstring& title, const std::wstring& text);
  static void hide();
  // Hides a tip shown with a negative timeout.
  static void hideOnMouseMove();
  // The mouse service: the hover of the target (procMouseHover) is handed
  // over now; a tip it shows belongs to the target.
  static void hoverBy(const void* target, const std::function<void()>& hover);
  // The pointer left the target, or the target goes: its tip goes too.
  static void leftBy(const void* target);

  static bool isShown() { return shown; }
  static const std::wstring& getText() { return text; }
  static std::int32_t getTimeout() { return timeout; }

  static inline Platform::Ui::HTOOLTIP window = nullptr;
  static inline std::wstring text;
  static inline bool shown = false;
  static inline std::int32_t timeout = 0;
  // The target whose hover showed the tip (none for any other tip), and
  // the number of tips shown, which tells whether a hover showed one.
  static inline const void* hoverOwner = nullptr;
  static inline std::uint64_t shows = 0;
  // Runs the positive timeouts; tests fire it through System::Timer::timerProc.
  static inline System::Timer timer;

 private:
  static void initialize();
};

class NotifyIcon {
 public:
  // Shows the main window's icon with a balloon for 5 seconds.
  static void show(const std::wstring& title, const std::wstring& text);
  // Removes the icon when it is shown.
  static void remove();

  static inline bool shown = false;
  static inline System::Timer timer;
};

}  // namespace Window
