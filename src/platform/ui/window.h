#pragma once
// Top-level windows in the shape the program uses Win32 windows: a class with
// its procedure, windows made from it, messages sent and posted to the
// procedure, the window's placement and state, the cursor and the mouse
// capture. The display only shows a window's pixels; the program draws them
// through a render target made for the window (window_target.h).
//
// What the display reports (a close request, a move, a resize, the mouse,
// the keys) reaches the procedure as the matching message. Positions and
// sizes are device pixels. A window's placement is its frame's top-left
// corner on the screen and the size of its client area, so a placement read
// back and given to a new window reproduces it.
//
// A procedure runs on the user-interface thread. An exception it throws
// while a call of this layer is running (sendMessage, showWindow,
// setWindowPos, ...) leaves that call; one thrown while the loop dispatches
// a display event ends the loop (message_loop.h).
//
// Everything here runs on the user-interface thread, except postMessage.
#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace Platform::Ui {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct Window;
using HWND = Window*;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Message numbers.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;

// WM_MOUSEACTIVATE results.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
// WM_ACTIVATE states.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// Button and key state in mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// showWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Window styles: a captioned, sizable top-level window.
constexpr UINT WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr UINT WS_CLIPCHILDREN = 0x02000000;

// WINDOWPOS flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;

// Cursors of the system, by their resource ids.
constexpr std::uint32_t IDC_ARROW = 0x7F00;
constexpr std::uint32_t IDC_IBEAM = 0x7F01;
constexpr std::uint32_t IDC_WAIT = 0x7F02;
constexpr std::uint32_t IDC_CROSS = 0x7F03;
constexpr std::uint32_t IDC_SIZEWE = 0x7F84;
constexpr std::uint32_t IDC_SIZENS = 0x7F85;
constexpr std::uint32_t IDC_SIZEALL = 0x7F86;
constexpr std::uint32_t IDC_NO = 0x7F88;
constexpr std::uint32_t IDC_HAND = 0x7F89;
constexpr std::uint32_t IDC_APPSTARTING = 0x7F8A;

constexpr std::uint32_t ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr std::uint32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr std::uint32_t ERROR_CLASS_DOES_NOT_EXIST = 1411;

struct POINT {
  std::int32_t x = 0, y = 0;
};
struct RECT {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct MINMAXINFO {
  POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};
struct WINDOWPOS {
  HWND hwnd = nullptr;
  std::int32_t x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

// Two signed 16-bit halves, as mouse and size messages carry them.
constexpr LPARAM makeLParam(std::int32_t low, std::int32_t high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16 |
                                                         (static_cast<std::uint32_t>(low) & 0xFFFFu)));
}
constexpr std::uint16_t loWord(std::uintptr_t value) { return static_cast<std::uint16_t>(value & 0xFFFFu); }
constexpr std::uint16_t hiWord(std::uintptr_t value) { return static_cast<std::uint16_t>((value >> 16) & 0xFFFFu); }
constexpr std::int32_t getXLParam(LPARAM value) { return static_cast<std::int16_t>(loWord(static_cast<std::uintptr_t>(value))); }
constexpr std::int32_t getYLParam(LPARAM value) { return static_cast<std::int16_t>(hiWord(static_cast<std::uintptr_t>(value))); }

struct WindowClass {
  std::wstring name;
  WNDPROC procedure = nullptr;
  // A "PNG" resource (platform/os/resource.h) shown as the window's icon; 0
  // or a missing resource gives the display's default.
  std::uint32_t icon = 0;
};

// False with ERROR_CLASS_ALREADY_EXISTS for a name that is registered, or
// ERROR_INVALID_PARAMETER without a name or procedure.
bool registerClass(const WindowClass& windowClass);
// False with ERROR_CLASS_DOES_NOT_EXIST for an unknown name.
bool unregisterClass(const std::wstring& name);

// A hidden window of the class. WM_CREATE reaches the procedure before this
// returns. Null with the last error set: ERROR_CANNOT_FIND_WND_CLASS, or
// ERROR_NOT_READY without an application object.
HWND createWindow(const std::wstring& className, const std::wstring& title, UINT style, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height);
// Sends WM_DESTROY, then the handle is no longer valid.
bool destroyWindow(HWND window);
bool isWindow(HWND window);

// The default handling: WM_CLOSE destroys the window; WM_WINDOWPOSCHANGED
// sends WM_SIZE (with the client size) and WM_MOVE for what changed;
// WM_MOUSEACTIVATE activates; WM_RBUTTONUP sends WM_CONTEXTMENU with the
// screen point; everything else gives 0.
LRESULT defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure now; 0 for an invalid handle.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the user-interface thread; from any thread. A
// window destroyed meanwhile never gets it.
bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The value the program keeps with the window (0 at first).
void setUserData(HWND window, std::intptr_t value);
std::intptr_t getUserData(HWND window);

// Showing asks the procedure for the smallest tracking size first
// (WM_GETMINMAXINFO) and keeps the window at least that large.
bool showWindow(HWND window, int command);
// Sends WM_PAINT now when the window needs painting.
bool updateWindow(HWND window);
// A window needs painting when it is first shown, when its client area
// grows and after invalidateRect; WM_PAINT follows once the tasks queued
// before have run, until validateRect.
bool invalidateRect(HWND window);
bool validateRect(HWND window);
// The client area lies below the window's menu bar, when it has one.
bool getClientRect(HWND window, RECT* rect);
bool clientToScreen(HWND window, POINT* point);
// The window's frame in screen pixels.
bool getWindowRect(HWND window, RECT* rect);
// The free area (without the desktop's panels) of the screen that holds
// the point, or of the primary screen when none does, in screen pixels.
bool getWorkArea(POINT point, RECT* area);
bool screenToClient(HWND window, POINT* point);
// Moves and sizes the window (frame corner, client size) and reports the
// change to the procedure before it returns.
bool setWindowPos(HWND window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, UINT flags);
bool isZoomed(HWND window);
bool isIconic(HWND window);
bool isWindowVisible(HWND window);
bool setWindowText(HWND window, const std::wstring& text);
std::wstring getWindowText(HWND window);

HWND getActiveWindow();
HWND getForegroundWindow();
bool setForegroundWindow(HWND window);
// The keyboard focus: WM_KILLFOCUS to the window that loses it, WM_SETFOCUS
// to the one that gets it.
HWND setFocus(HWND window);
HWND getFocus();
bool enableWindow(HWND window, bool enable);
bool isWindowEnabled(HWND window);

// The mouse capture: the window keeps receiving the mouse while it holds
// it. Taking or releasing it sends WM_CAPTURECHANGED to the window that
// loses it.
HWND setCapture(HWND window);
bool releaseCapture();
HWND getCapture();
// A modal loop about to open (a box, a dialog, a menu, a drag of files) or
// a pop-up list that opens takes the mouse: the window that held it hears
// WM_CAPTURECHANGED, so a press held there ends as its release would before
// the loop runs.
void yieldCaptureToModal();

// Shows a system cursor over the window's client area; 0 hides it.
void setCursor(HWND window, std::uint32_t systemCursor);
std::uint32_t getCursor(HWND window);

}  // namespace Platform::Ui
