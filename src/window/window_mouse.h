#pragma once
// Input targets and the router of the main window's mouse. The whole user
// interface draws into one window, so panels and controls are targets: a
// rectangle in client pixels with a depth, higher on top. The mouse service
// gives each mouse message to the captured target or to the target under
// the pointer (greatest depth, then the nearest centre), keeps the press,
// the drag and the hover, and the wanted cursor, which it shows at the end
// of every message.
//
// Routed here: moves, left presses and releases, the end of a capture and
// the pointer leaving the window. Every target operation of the input
// system is declared, with a default that does nothing, so targets can
// implement them now; the keys, the wheel, the right button, the context
// menu, hover time, file drops and colour picking reach them once their
// routing exists.
//
// User-interface thread only; no locks.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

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

struct ImeState {
  bool open = true;
};

struct DropInfo {
  std::vector<std::wstring> files;
  Platform::Ui::POINT point;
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
  virtual void procDragCancel() {}
  virtual bool procDragKey(std::uint32_t) { return false; }
  virtual void procKeyRelease() {}
  virtual void procLButtonDown(std::int32_t, std::int32_t) {}
  virtual void procLButtonUp(std::int32_t, std::int32_t) {}
  virtual void procRButtonDown(std::int32_t, std::int32_t) {}
  virtual void procRButtonUp(std::int32_t, std::int32_t) {}
  virtual void procMouseEnter() {}
  virtual void procMouseLeave() {}
  // The press of this target ended.
  virtual void procCaptureLost() {}
  virtual void procMouseWheel(std::int32_t, std::int32_t, std::int32_t) {}
  virtual bool isWheelTarget() { return true; }
  virtual bool procKeyDown(std::uint32_t) { return false; }
  virtual bool procChar(char16_t) { return false; }
  virtual void procString(const std::u16string& text) {
    for (const char16_t unit : text) procChar(unit);
  }
  virtual void procKillFocus(WindowMouse*) {}
  virtual void procContextMenu(std::int32_t, std::int32_t) {}
  virtual bool procFocusIme(ImeState&) { return false; }
  virtual bool procDragOver(std::int32_t, std::int32_t, DropInfo&) { return false; }
  virtual bool procDrop(std::int32_t, std::int32_t, DropInfo&) { return false; }
  virtual void procDragLeave() {}
  virtual void procPickColor(const std::uint8_t*) {}
  virtual void procMouseHover() {}

  // True while the service drags with this target captured.
  bool isDragging() const;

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
  // A cursor of the table: a system cursor id, or none (hidden).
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
    CursorScrollNS = 13,
    CursorScrollWE = 14,
  };
  static const MouseCursor* cursor(CursorIndex index) { return &kCursors[index]; }

  WindowMouseService();
  ~WindowMouseService();
  WindowMouseService(const WindowMouseService&) = delete;
  WindowMouseService& operator=(const WindowMouseService&) = delete;

  // Offered every main-window message first; true when it handled it.
  bool procMessage(HWND window, Platform::Ui::UINT message, Platform::Ui::WPARAM wParam, Platform::Ui::LPARAM lParam);

  void setWindow(HWND window) { this->window = window; }
  // The cursor a move off every target returns to; also made wanted.
  void setDefaultCursor(const MouseCursor* cursor);
  // Takes effect when the current message ends (or at applyCursor).
  void setCursor(const MouseCursor* cursor) { wantedCursor = cursor; }
  // Shows the wanted cursor when it is not the one shown.
  void applyCursor();

  // From a button-down handler: the captured target starts a drag whose
  // displacements are measured from the local point.
  void beginDrag(std::int32_t x, std::int32_t y, const MouseCursor* cursor);
  // Ends the press of the captured target without a release: its pressed
  // flag is cleared and a drag under way is cancelled (procDragCancel); the
  // default cursor returns.
  void cancelPress();
  // A drag under way continues from this client point.
  void moveDragOrigin(std::int32_t clientX, std::int32_t clientY);

  void addMouse(WindowMouse* target);
  // Forgets the target everywhere; nothing is called on it.
  void removeMouse(WindowMouse* target);
  // The target under a client point: the captured one while there is one.
  WindowMouse* findTarget(std::int32_t x, std::int32_t y);

  HWND window = nullptr;
  const MouseCursor* defaultCursor;
  const MouseCursor* wantedCursor;
  const MouseCursor* appliedCursor = nullptr;
  std::vector<WindowMouse*> targets;
  WindowMouse* captured = nullptr;
  WindowMouse* hover = nullptr;
  bool dragging = false;
  bool thresholdPassed = false;
  std::int32_t dragOffsetX = 0;
  std::int32_t dragOffsetY = 0;
  bool doubleClick = false;

 private:
  bool mouseMove(Platform::Ui::LPARAM point, bool synthetic);
  bool buttonDown(Platform::Ui::UINT message, Platform::Ui::LPARAM point);
  bool buttonUp(Platform::Ui::LPARAM point);
  void captureChanged();
  void endHover();
  // Double clicks and the move that brings hover and cursor up to date.
  void beginClick(Platform::Ui::UINT message, Platform::Ui::LPARAM point);

  using Clock = std::chrono::steady_clock;
  Platform::Ui::UINT lastPressMessage_ = 0;
  Clock::time_point lastPressTime_;
  Platform::Ui::LPARAM lastPressPoint_ = 0;
  Platform::Ui::LPARAM lastMovePoint_ = -1;
};

}  // namespace Window
