#pragma once
// The input state of the user-interface thread in the shape the program reads
// it from Win32: key states, the cursor position, hover and leave tracking,
// the queued key messages, the input method (IME) of a window, and the
// screen's pixels and extent.
//
// Key messages reach a window's procedure through the thread's queue: a key
// press queues WM_KEYDOWN (WM_SYSKEYDOWN with Alt) followed by the WM_CHAR
// (WM_SYSCHAR) units of its text, and the queue is served after the input
// that came before it. So a handler can see whether a later press of the
// same key waits (auto-repeat coalescing) and drop the characters of the
// key it handled. Mouse messages serve the queued keys first, so the order
// of input is kept.
//
// Key states are those of the messages delivered so far (GetKeyState):
// a key is down from its WM_KEYDOWN to its WM_KEYUP; Ctrl, Shift and Alt
// also follow the modifiers of every mouse and key event.
//
// An input method composes text for a window while its context is
// associated (the default): a composition starts with
// WM_IME_STARTCOMPOSITION, a finished text arrives as WM_IME_COMPOSITION
// with GCS_RESULTSTR (read it with immGetResultString) followed by one
// WM_IME_CHAR per UTF-16 unit, and WM_IME_ENDCOMPOSITION ends it.
//
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace Platform::Ui {

// Virtual-key codes the program uses.
constexpr std::uint32_t VK_BACK = 0x08;
constexpr std::uint32_t VK_TAB = 0x09;
constexpr std::uint32_t VK_RETURN = 0x0D;
constexpr std::uint32_t VK_SHIFT = 0x10;
constexpr std::uint32_t VK_CONTROL = 0x11;
constexpr std::uint32_t VK_MENU = 0x12;
constexpr std::uint32_t VK_ESCAPE = 0x1B;
constexpr std::uint32_t VK_PRIOR = 0x21;
constexpr std::uint32_t VK_NEXT = 0x22;
constexpr std::uint32_t VK_END = 0x23;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_LEFT = 0x25;
constexpr std::uint32_t VK_UP = 0x26;
constexpr std::uint32_t VK_RIGHT = 0x27;
constexpr std::uint32_t VK_DOWN = 0x28;
constexpr std::uint32_t VK_INSERT = 0x2D;
constexpr std::uint32_t VK_DELETE = 0x2E;

// trackMouseEvent flags.
constexpr std::uint32_t TME_HOVER = 0x00000001;
constexpr std::uint32_t TME_LEAVE = 0x00000002;
constexpr std::uint32_t TME_CANCEL = 0x80000000;
constexpr std::uint32_t HOVER_DEFAULT = 0xFFFFFFFF;
// The system's hover time in milliseconds.
constexpr std::uint32_t kMouseHoverTime = 400;

// WM_IME_COMPOSITION: the change carries a finished string.
constexpr LPARAM GCS_RESULTSTR = 0x0800;

// The part of a font the input method is told.
struct LOGFONTW {
  std::int32_t lfHeight = 0;
  wchar_t lfFaceName[32] = {};
};

// GetKeyState's high bit: true while the key is down.
bool isKeyDown(std::uint32_t virtualKey);

// The cursor position in screen pixels, as the last mouse event or
// setCursorPos left it. Setting it moves the system's cursor and, over a
// window of this layer, queues a WM_MOUSEMOVE at the new point.
bool getCursorPos(POINT* point);
bool setCursorPos(std::int32_t x, std::int32_t y);
// The height of the cursor picture (SM_CYCURSOR).
std::int32_t getCursorHeight();

// TME_HOVER: WM_MOUSEHOVER once the mouse rests on the window's client area
// for the hover time (HOVER_DEFAULT: kMouseHoverTime); TME_LEAVE:
// WM_MOUSELEAVE when it leaves the client area; with TME_CANCEL the given
// requests end.
bool trackMouseEvent(HWND window, std::uint32_t flags, std::uint32_t hoverTime);

// Whether a message waits in the queue for the window; for WM_KEYDOWN and
// WM_SYSKEYDOWN only one of that key code counts.
bool isMessageQueued(HWND window, UINT message, WPARAM wParam);
// Removes every queued message of that kind for the window (PeekMessage
// with PM_REMOVE in a loop).
void removeQueuedMessages(HWND window, UINT message);

// The window's input context: associated (the input method composes for
// the window) or detached.
bool immAssociateContext(HWND window, bool associate);
bool immIsContextAssociated(HWND window);
// Where the composition shows, in client pixels: its current position and
// the area it belongs to.
bool immSetCompositionWindow(HWND window, POINT current, RECT area);
bool immSetCompositionFont(HWND window, const LOGFONTW& font);
// The finished string of the last WM_IME_COMPOSITION.
std::u16string immGetResultString(HWND window);

// The colour of a screen pixel as R, G, B; false when it cannot be read.
bool getScreenPixel(std::int32_t x, std::int32_t y, std::uint8_t rgb[3]);
// The rectangle of all screens together (SM_XVIRTUALSCREEN ...).
RECT getVirtualScreenRect();

}  // namespace Platform::Ui
