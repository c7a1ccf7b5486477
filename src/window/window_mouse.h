#pragma once
// Input targets and the router of all input of the main window. The whole
// user interface draws into one window, so panels and controls are
// targets: a rectangle in client pixels with a depth, higher on top. The
// mouse service gives every message of the main window to the right
// target: the captured one, the one under the pointer (greatest depth, then
// the nearest centre; a disabled one on top swallows the event), the focus
// target (keys, characters, input method strings), the wheel target, the
// drop target or the colour-pick target. It keeps the press, the drag with
// its threshold, double clicks, hover and leave, the key hold, and the
// wanted cursor, which it shows at the end of every message.
//
// A press ends one way for all: its release, the capture lost (a box, a
// dialog or a menu that opens takes it), a key command or a close
// (cancelPress), another press, or its target hidden give the pressed
// target procCaptureLost, whose gesture then writes its last value and
// commits its undo step; a target that goes while pressed has its gesture
// ended by the edit service. Told boxes wait while a press is held.
//
// Re-entrant dispatch is contained: while one message is handed to a
// target (which may run a menu or a modal loop), nested messages find no
// target.
//
// User-interface thread only; no locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "system/service.h"

namespace Window {

using Platform::Ui::HWND;

// A target's rectangle in main-window client pixels.
struct Rect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(std::int32_t px, std::int32_t py) const {
    return x <= px && px < x + width && y <= py && py < y + height;
  }
};

// The input method as the focus target sees it.
struct ImeState {
  // The main window's input context is associated.
  bool open = true;
  // The font last given to the input method.
  Platform::Ui::LOGFONTW font;
};

// Files dragged over the window or dropped on it.
struct DropInfo {
  std::vector<std::wstring> files;
  // Screen pixels.
  Platform::Ui::POINT point;
  // Set by the service when a target takes them.
  bool accepted = false;
};

class WindowMouseService;

class WindowMouse {
 public:
  // Registers with the mouse service when one exists. hitRect stays owned
  // by the derived object and must outlive the target.
  WindowMouse(const Rect* hitRect, std::int32_t depth);
  virtual ~WindowMouse();
  WindowMouse(const WindowMouse&) = delete;
  WindowMouse& operator=(const WindowMouse&) = delete;

  // Coordinates are local to the hit rectangle.
  virtual void procMouseMove(std::int32_t, std::int32_t) {}
  // Displacement from the point given to beginDrag.
  virtual void procMouseDrag(std::int32_t, std::int32_t) {}
  // A keyboard shortcut ended the drag; procCaptureLost follows.
  virtual void procDragCancel() {}
  virtual bool procDragKey(std::uint32_t) { return false; }
  // The held key went up, or the hold ended.
  virtual void procKeyRelease() {}
  virtual void procLButtonDown(std::int32_t, std::int32_t) {}
  virtual void procLButtonUp(std::int32_t, std::int32_t) {}
  virtual void procRButtonDown(std::int32_t, std::int32_t) {}
  virtual void procRButtonUp(std::int32_t, std::int32_t) {}
  virtual void procMouseEnter() {}
  virtual void procMouseLeave() {}
  // The press of this target ended.
  virtual void procCaptureLost() {}
  // delta: signed, in multiples of 120.
  virtual void procMouseWheel(std::int32_t, std::int32_t, std::int32_t) {}
  virtual bool isWheelTarget() { return true; }
  virtual bool procKeyDown(std::uint32_t) { return false; }
  virtual bool procChar(char16_t) { return false; }
  // A finished input method string.
  virtual void procString(const std::u16string& text) {
    for (const char16_t unit : text) procChar(unit);
  }
  virtual void procKillFocus(WindowMouse*) {}
  virtual void procContextMenu(std::int32_t, std::int32_t) {}
  // A composition starts while this target has the focus; true lets the
  // input method compose for it.
  virtual bool procFocusIme(ImeState&) { return false; }
  virtual bool procDragOver(std::int32_t, std::int32_t, DropInfo&) { return false; }
  virtual bool procDrop(std::int32_t, std::int32_t, DropInfo&) { return false; }
  virtual void procDragLeave() {}
  // The picked colour as R, G, B, or null when the pick ended without one.
  virtual void procPickColor(const std::uint8_t*) {}
  // The mouse rested on this target for the hover time.
  virtual void procMouseHover() {}

  // True while the service drags with this target captured.
  bool isDragging() const;
  // While this target is hovered: asks for another hover event.
  void retrackMouseHover();

  bool pressed = false;
  bool hovered = false;
  bool focused = false;
  bool enabled = true;
  bool visible = true;
  bool acceptsContextMenu = false;
  bool acceptsRightButton = false;
  bool acceptsWheel = false;
  bool acceptsDrop = false;
  WindowMouseService* mouseService;
  const Rect* hitRect;
  std::int32_t depth;
};

class WindowMouseService : public System::Service<WindowMouseService> {
 public:
  // A cursor of the table: a system cursor id or one of the program's own,
  // or none (hidden).
  struct MouseCursor {
    std::uint32_t id;
    bool system;
  };
  static const MouseCursor kCursors[17];
  enum CursorIndex {
    CursorNone = 0,
    CursorArrow = 1,
    CursorSizeWE = 2,
    CursorSizeNS = 3,
    CursorSizeAll = 4,
    CursorHand = 5,
    CursorIBeam = 6,
    CursorNo = 7,
    CursorWait = 8,
    CursorAppStarting = 9,
    CursorSlider = 10,
    CursorDragValue = 11,
    CursorPicker = 12,
    CursorScrollNS = 13,
    CursorScrollWE = 14,
  };
  static const MouseCursor* cursor(CursorIndex index) { return &kCursors[index]; }
  // A key hold that lasts until the focus changes.
  static constexpr std::uint32_t kHoldUntilFocusChange = 0x10000;

  using Filter = std::function<bool(WindowMouse&)>;

  WindowMouseService();
  ~WindowMouseService();
  WindowMouseService(const WindowMouseService&) = delete;
  WindowMouseService& operator=(const WindowMouseService&) = delete;

  // Offered every main-window message first; true when it handled it.
  bool procMessage(HWND window, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam, Platform::Ui::LPARAM lParam);

  void setWindow(HWND window) { this->window = window; }
  // The main window, or none while the service or the window is missing.
  static HWND mainWindow() { return Get() != nullptr ? Get()->window : nullptr; }
  // The cursor a move off every target returns to; also made wanted.
  void setDefaultCursor(const MouseCursor* cursor);
  // Takes effect when the current message ends (or at applyCursor).
  void setCursor(const MouseCursor* cursor) { wantedCursor = cursor; }
  // Shows the wanted cursor when it is not the one shown.
  void applyCursor();

  // From a button-down handler: the captured target starts a drag whose
  // displacements are measured from the local point. With the hidden
  // cursor, the cursor stays where the drag began.
  void beginDrag(std::int32_t x, std::int32_t y, const MouseCursor* cursor);
  // From a button-down handler that takes the press without a drag: the
  // release then counts as handled.
  void markPressed();
  // Ends the press of the captured target without a release: its pressed
  // flag is cleared, a drag under way is cancelled (procDragCancel), and a
  // target that was pressed hears procCaptureLost, so that its gesture
  // ends whole; the later release reaches nobody. The default cursor
  // returns.
  void cancelPress();
  // Ends, as cancelPress does, the press of a captured target that is
  // hidden or has no rectangle left on screen.
  void endHiddenPress();
  // A drag under way continues from this client point.
  void moveDragOrigin(std::int32_t clientX, std::int32_t clientY);
  bool isDoubleClick() const { return doubleClick; }

  // The focus: the target takes it (the old one loses it) and the input
  // method opens or closes as it asks.
  void setFocus(WindowMouse* target, bool openIme);
  // The focus target loses the focus unless it is newTarget; true when one
  // lost it.
  bool releaseFocus(WindowMouse* newTarget);
  // The target hears procKeyRelease once when the key goes up (or, for
  // kHoldUntilFocusChange, when the focus leaves).
  void holdKey(WindowMouse* target, std::uint32_t key);
  // Ends a key hold whose key is no longer down.
  void endReleasedKeyHold();
  // Colour picking: the next left press (or leaving the window) picks the
  // colour under the cursor for the target.
  void startColorPick(WindowMouse* target);
  bool finishColorPick();
  // Ends colour picking without a colour.
  void cancelColorPick();

  void addMouse(WindowMouse* target);
  // Forgets the target everywhere; nothing is called on it. A press it
  // held ends its gesture through the edit service as a release would.
  void removeMouse(WindowMouse* target);
  // The target under a client point: the captured one while there is one;
  // none while another message is being handed to a target.
  WindowMouse* findTarget(std::int32_t x, std::int32_t y);
  WindowMouse* findTargetIf(std::int32_t x, std::int32_t y, const Filter& filter);

  // The clock of presses and wheel turns, in milliseconds; tests replace it.
  static std::uint64_t (*tickCount)();

  HWND window = nullptr;
  const MouseCursor* defaultCursor;
  const MouseCursor* wantedCursor;
  const MouseCursor* appliedCursor = nullptr;
  std::vector<WindowMouse*> targets;
  ImeState imeState;
  WindowMouse* focus = nullptr;
  WindowMouse* captured = nullptr;
  WindowMouse* hover = nullptr;
  WindowMouse* dropHover = nullptr;
  WindowMouse* keyHold = nullptr;
  std::uint32_t heldKey = 0;
  WindowMouse* colorPick = nullptr;
  bool dragging = false;
  bool thresholdPassed = false;
  std::int32_t dragOffsetX = 0;
  std::int32_t dragOffsetY = 0;
  Platform::Ui::POINT pinnedPoint;
  bool doubleClick = false;

 private:
  using UINT = Platform::Ui::UINT;
  using WPARAM = Platform::Ui::WPARAM;
  using LPARAM = Platform::Ui::LPARAM;

  bool mouseMove(LPARAM point, bool synthetic);
  bool dragMove(std::int32_t x, std::int32_t y);
  bool buttonDown(UINT message, LPARAM point);
  bool buttonUp(UINT message, LPARAM point);
  bool wheel(WPARAM wParam, LPARAM point);
  bool contextMenu(LPARAM point);
  void captureChanged();
  void endHover();
  void startHover(WindowMouse* target);
  bool dragOver(DropInfo& info, bool dropping);
  void endDropHover();
  // Double clicks and the move that brings hover and cursor up to date.
  void beginClick(UINT message, LPARAM point);
  bool keyDown(WPARAM key, bool system);
  bool imeStartComposition();
  bool imeComposition(LPARAM change);
  void closeIme();
  std::uint32_t doubleClickTime() const;
  // The client point of a screen point.
  Platform::Ui::POINT toClient(std::int32_t screenX, std::int32_t screenY) const;

  // The target a press is being handed to; cleared when its handler
  // destroys it (a menu command that rebuilds the window).
  WindowMouse* pressTarget_ = nullptr;
  UINT lastPressMessage_ = 0;
  std::uint64_t lastPressTick_ = 0;
  LPARAM lastPressPoint_ = 0;
  LPARAM lastMovePoint_ = -1;
  std::uint64_t lastWheelTick_ = 0;
  WindowMouse* lastWheelTarget_ = nullptr;
  bool rightPressTookFocus_ = false;
  bool lastSysKeyResult_ = false;
  // Held from a press to its end (System::Notice::holdWay).
  std::shared_ptr<void> pressHold_;
};

}  // namespace Window
