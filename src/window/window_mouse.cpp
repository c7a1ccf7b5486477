#include "window/window_mouse.h"

#include <algorithm>
#include <cstdlib>

#include "edit/edit_service.h"
#include "platform/os/system_info.h"
#include "system/event_service.h"
#include "system/notice.h"
#include "system/setting_service.h"
#include "window/shortcut_manager.h"
#include "window/tooltip.h"

namespace Window {

namespace Ui = Platform::Ui;

const WindowMouseService::MouseCursor WindowMouseService::kCursors[17] = {
    {0, true},      {Ui::IDC_ARROW, true}, {Ui::IDC_SIZEWE, true},      {Ui::IDC_SIZENS, true},
    {Ui::IDC_SIZEALL, true}, {Ui::IDC_HAND, true}, {Ui::IDC_IBEAM, true}, {Ui::IDC_NO, true},
    {Ui::IDC_WAIT, true},    {Ui::IDC_APPSTARTING, true}, {129, false}, {143, false},
    {130, false},   {0x7F8C, true}, {0x7F8D, true}, {0x7F91, true}, {0x7F92, true},
};

std::uint64_t (*WindowMouseService::tickCount)() = &Platform::getTickCount64;

namespace {

// Set while a message is being handed to a target: nested messages find
// none.
bool g_latch = false;

// Clears the latch when a branch that obtained a target is done.
class TargetScope {
 public:
  explicit TargetScope(WindowMouse* target) : held_(target != nullptr) {}
  ~TargetScope() {
    if (held_) g_latch = false;
  }
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;

 private:
  bool held_;
};

// The program's own cursors shown as the closest system ones.
std::uint32_t shownCursor(const WindowMouseService::MouseCursor& cursor) {
  if (cursor.system) return cursor.id;
  return cursor.id == 130 ? Ui::IDC_CROSS : Ui::IDC_SIZEWE;
}

std::int32_t localX(const WindowMouse& target, std::int32_t x) { return x - target.hitRect->x; }
std::int32_t localY(const WindowMouse& target, std::int32_t y) { return y - target.hitRect->y; }

}  // namespace

WindowMouse::WindowMouse(const Rect* hitRect, std::int32_t depth)
    : mouseService(WindowMouseService::Get()), hitRect(hitRect), depth(depth) {
  if (mouseService != nullptr) mouseService->addMouse(this);
}

WindowMouse::~WindowMouse() {
  if (mouseService != nullptr) mouseService->removeMouse(this);
}

bool WindowMouse::isDragging() const {
  return mouseService != nullptr && mouseService->dragging && mouseService->captured == this;
}

void WindowMouse::retrackMouseHover() {
  if (mouseService != nullptr && mouseService->hover == this)
    Ui::trackMouseEvent(mouseService->window, Ui::TME_HOVER | Ui::TME_LEAVE, Ui::HOVER_DEFAULT);
}

WindowMouseService::WindowMouseService() : defaultCursor(cursor(CursorArrow)), wantedCursor(cursor(CursorArrow)) {
  // A hover tip may name an object that was just deleted or replaced.
  if (Event::EventService* events = Event::EventService::Get()) {
    events->onUpdateObject.add([](Event::ObjectRef) { ToolTips::leftBy(ToolTips::hoverOwner); });
    events->onChangeScene.add([](int) { ToolTips::leftBy(ToolTips::hoverOwner); });
  }
}

WindowMouseService::~WindowMouseService() {
  // Targets that outlive the service must not call it.
  for (WindowMouse* target : targets) target->mouseService = nullptr;
}

void WindowMouseService::setDefaultCursor(const MouseCursor* cursor) {
  defaultCursor = cursor;
  wantedCursor = cursor;
}

void WindowMouseService::applyCursor() {
  if (wantedCursor == appliedCursor) return;
  appliedCursor = wantedCursor;
  Ui::setCursor(window, shownCursor(*wantedCursor));
}

std::uint32_t WindowMouseService::doubleClickTime() const {
  const Setting::SettingService* settings = Setting::SettingService::Get();
  return static_cast<std::uint32_t>(settings != nullptr ? settings->doubleClickTime : 500);
}

Ui::POINT WindowMouseService::toClient(std::int32_t screenX, std::int32_t screenY) const {
  Ui::POINT point{screenX, screenY};
  Ui::screenToClient(window, &point);
  return point;
}

void WindowMouseService::addMouse(WindowMouse* target) { targets.push_back(target); }

void WindowMouseService::removeMouse(WindowMouse* target) {
  const auto found = std::find(targets.begin(), targets.end(), target);
  if (found != targets.end()) {
    *found = targets.back();
    targets.pop_back();
  }
  const bool held = captured == target && target->pressed;
  if (captured == target) {
    captured = nullptr;
    dragging = false;
  }
  // The press's target goes under the hand: the gesture it recorded ends
  // as a release would have ended it, without the target, which is no more
  // than its base now.
  if (held) {
    if (Edit::EditService* edit = Edit::EditService::Get()) edit->endGesture();
    wantedCursor = defaultCursor;
    pressHold_.reset();
  }
  if (hover == target) hover = nullptr;
  ToolTips::leftBy(target);
  if (focus == target) focus = nullptr;
  if (dropHover == target) dropHover = nullptr;
  if (keyHold == target) keyHold = nullptr;
  if (colorPick == target) colorPick = nullptr;
  if (lastWheelTarget_ == target) lastWheelTarget_ = nullptr;
  if (pressTarget_ == target) pressTarget_ = nullptr;
}

WindowMouse* WindowMouseService::findTarget(std::int32_t x, std::int32_t y) { return findTargetIf(x, y, nullptr); }

WindowMouse* WindowMouseService::findTargetIf(std::int32_t x, std::int32_t y, const Filter& filter) {
  WindowMouse* best = captured;
  if (best == nullptr) {
    std::int32_t bestDistance = 0;
    for (WindowMouse* target : targets) {
      if (!target->visible || target->hitRect == nullptr || !target->hitRect->contains(x, y)) continue;
      if (filter != nullptr && !filter(*target)) continue;
      const Rect& r = *target->hitRect;
      const std::int32_t distance = std::abs(x - (r.x + r.width / 2)) + std::abs(y - (r.y + r.height / 2));
      if (best == nullptr || target->depth > best->depth ||
          (target->depth == best->depth && distance < bestDistance)) {
        best = target;
        bestDistance = distance;
      }
    }
    // A disabled target on top swallows the event.
    if (best != nullptr && !best->enabled) best = nullptr;
  }
  if (best == nullptr || g_latch) return nullptr;
  g_latch = true;
  return best;
}

void WindowMouseService::beginDrag(std::int32_t x, std::int32_t y, const MouseCursor* cursor) {
  if (captured != nullptr) {
    captured->pressed = true;
    dragging = true;
    thresholdPassed = false;
    dragOffsetX = captured->hitRect->x + x;
    dragOffsetY = captured->hitRect->y + y;
  } else if (!dragging) {
    return;
  }
  wantedCursor = cursor;
  if (cursor == this->cursor(CursorNone)) Ui::getCursorPos(&pinnedPoint);
}

void WindowMouseService::markPressed() {
  if (captured == nullptr) return;
  captured->pressed = true;
  thresholdPassed = true;
}

void WindowMouseService::cancelPress() {
  WindowMouse* target = captured;
  const bool wasPressed = target != nullptr && target->pressed;
  const bool wasDragging = dragging;
  dragging = false;
  if (target != nullptr) {
    target->pressed = false;
    if (wasDragging) target->procDragCancel();
  }
  // The press ends here, so it ends as every press does: a gesture that
  // opened an undo group on its press writes its last value and commits
  // it in procCaptureLost, which the capture change will not call again
  // for a target that is no longer pressed. A handler may remove the
  // target (a panel rebuilt).
  if (wasPressed && captured == target) target->procCaptureLost();
  pressHold_.reset();
  wantedCursor = defaultCursor;
  applyCursor();
}

void WindowMouseService::endHiddenPress() {
  if (captured == nullptr || !captured->pressed) return;
  const Rect* shown = captured->hitRect;
  if (captured->visible && shown != nullptr && shown->width > 0 && shown->height > 0) return;
  cancelPress();
}

void WindowMouseService::moveDragOrigin(std::int32_t clientX, std::int32_t clientY) {
  if (!dragging) return;
  dragOffsetX = clientX;
  dragOffsetY = clientY;
  lastPressPoint_ = Ui::makeLParam(clientX, clientY);
}

void WindowMouseService::endHover() {
  if (hover == nullptr) return;
  WindowMouse* left = hover;
  hover = nullptr;
  left->hovered = false;
  Ui::trackMouseEvent(window, Ui::TME_CANCEL | Ui::TME_HOVER | Ui::TME_LEAVE, Ui::HOVER_DEFAULT);
  ToolTips::leftBy(left);
  left->procMouseLeave();
}

void WindowMouseService::startHover(WindowMouse* target) {
  hover = target;
  target->hovered = true;
  target->procMouseEnter();
  Ui::trackMouseEvent(window, Ui::TME_HOVER | Ui::TME_LEAVE, Ui::HOVER_DEFAULT);
}

bool WindowMouseService::mouseMove(LPARAM point, bool synthetic) {
  if (point != lastMovePoint_) ToolTips::hideOnMouseMove();
  const bool pinned = dragging && wantedCursor == cursor(CursorNone);
  if (pinned) {
    // The cursor stays where the drag began; its travel moves the origin.
    if (thresholdPassed) {
      Ui::POINT now;
      Ui::getCursorPos(&now);
      if (now.x != pinnedPoint.x || now.y != pinnedPoint.y) {
        dragOffsetX += pinnedPoint.x - now.x;
        Ui::setCursorPos(pinnedPoint.x, pinnedPoint.y);
        return true;
      }
    }
  } else {
    if (!synthetic && point == lastMovePoint_) return true;
    lastMovePoint_ = point;
  }
  if (colorPick != nullptr) return true;
  const std::int32_t x = Ui::getXLParam(point), y = Ui::getYLParam(point);
  if (dragging) return dragMove(x, y);
  wantedCursor = defaultCursor;
  WindowMouse* target = findTarget(x, y);
  const TargetScope scope(target);
  if (target != hover) {
    endHover();
    if (target != nullptr) startHover(target);
  }
  if (target != nullptr) target->procMouseMove(localX(*target, x), localY(*target, y));
  applyCursor();
  return true;
}

bool WindowMouseService::dragMove(std::int32_t x, std::int32_t y) {
  endHiddenPress();
  if (!dragging) return true;
  if (!thresholdPassed) {
    const std::int32_t dx = std::abs(x - Ui::getXLParam(lastPressPoint_));
    const std::int32_t dy = std::abs(y - Ui::getYLParam(lastPressPoint_));
    if (dx == 0 && dy == 0) return true;
    const Setting::SettingService* settings = Setting::SettingService::Get();
    const int dragWidth = std::max(1, settings != nullptr ? settings->dragWidth : 4);
    const int dragHeight = std::max(1, settings != nullptr ? settings->dragHeight : 4);
    if (dx < dragWidth && dy < dragHeight && tickCount() - lastPressTick_ < doubleClickTime()) return true;
    thresholdPassed = true;
  }
  WindowMouse* target = findTarget(x, y);
  const TargetScope scope(target);
  if (target != nullptr && target->pressed) target->procMouseDrag(x - dragOffsetX, y - dragOffsetY);
  applyCursor();
  return true;
}

void WindowMouseService::beginClick(UINT message, LPARAM point) {
  ToolTips::hideOnMouseMove();
  if (Ui::getFocus() != window) Ui::setFocus(window);
  const std::uint64_t now = tickCount();
  if (message == lastPressMessage_ && now - lastPressTick_ < doubleClickTime() && point == lastPressPoint_) {
    doubleClick = true;
    return;
  }
  lastPressMessage_ = message;
  lastPressTick_ = now;
  lastPressPoint_ = point;
  doubleClick = false;
  if (point != lastMovePoint_) mouseMove(point, true);
}

bool WindowMouseService::buttonDown(UINT message, LPARAM point) {
  const bool right = message == Ui::WM_RBUTTONDOWN;
  beginClick(message, point);
  Ui::setCapture(window);
  const std::int32_t x = Ui::getXLParam(point), y = Ui::getYLParam(point);
  WindowMouse* target = right ? findTargetIf(x, y, [](WindowMouse& t) { return t.acceptsRightButton; })
                              : findTarget(x, y);
  const TargetScope scope(target);
  const bool tookFocus = focus != target && releaseFocus(target);
  if (right) rightPressTookFocus_ = tookFocus;
  if (captured != target) {
    if (captured != nullptr && captured->pressed) {
      captured->pressed = false;
      captured->procCaptureLost();
    }
    dragging = false;
    captured = target;
  }
  pressTarget_ = target;
  if (target != nullptr && !target->pressed) {
    if (right) target->procRButtonDown(localX(*target, x), localY(*target, y));
    else target->procLButtonDown(localX(*target, x), localY(*target, y));
  }
  const bool pressed = pressTarget_ != nullptr && pressTarget_->pressed;
  pressTarget_ = nullptr;
  // Told boxes wait for the press's end: one would cut the gesture.
  if (pressed) pressHold_ = System::Notice::holdWay();
  applyCursor();
  return pressed;
}

bool WindowMouseService::buttonUp(UINT message, LPARAM point) {
  const bool right = message == Ui::WM_RBUTTONUP;
  const std::int32_t x = Ui::getXLParam(point), y = Ui::getYLParam(point);
  bool handled = false;
  {
    WindowMouse* target = right ? findTargetIf(x, y, [](WindowMouse& t) { return t.acceptsRightButton; })
                                : findTarget(x, y);
    const TargetScope scope(target);
    const bool pressed = target != nullptr && target->pressed;
    if (pressed) {
      if (right) target->procRButtonUp(localX(*target, x), localY(*target, y));
      else target->procLButtonUp(localX(*target, x), localY(*target, y));
    }
    applyCursor();
    handled = pressed && thresholdPassed;
  }
  Ui::releaseCapture();
  pressHold_.reset();
  // A right press that took the focus away asks for no context menu.
  if (right && rightPressTookFocus_) {
    rightPressTookFocus_ = false;
    return true;
  }
  return handled;
}

bool WindowMouseService::wheel(WPARAM wParam, LPARAM point) {
  const std::uint64_t now = tickCount();
  const Ui::POINT client = toClient(Ui::getXLParam(point), Ui::getYLParam(point));
  // A turning wheel stays with its target until it rests.
  WindowMouse* target = findTargetIf(client.x, client.y, [&](WindowMouse& t) {
    return t.acceptsWheel && t.isWheelTarget() && (&t == lastWheelTarget_ || now - lastWheelTick_ > doubleClickTime());
  });
  const TargetScope scope(target);
  if (focus != target) releaseFocus(target);
  if (target != nullptr) {
    lastWheelTarget_ = target;
    lastWheelTick_ = now;
    const auto delta = static_cast<std::int16_t>(Ui::hiWord(wParam));
    target->procMouseWheel(localX(*target, client.x), localY(*target, client.y), delta);
  }
  applyCursor();
  return true;
}

bool WindowMouseService::contextMenu(LPARAM point) {
  cancelColorPick();
  const Ui::POINT client = toClient(Ui::getXLParam(point), Ui::getYLParam(point));
  WindowMouse* target = findTargetIf(client.x, client.y, [](WindowMouse& t) { return t.acceptsContextMenu; });
  const TargetScope scope(target);
  if (target != nullptr) target->procContextMenu(localX(*target, client.x), localY(*target, client.y));
  return true;
}

void WindowMouseService::captureChanged() {
  WindowMouse* target = captured;
  captured = nullptr;
  dragging = false;
  pressHold_.reset();
  if (target != nullptr && target->pressed) {
    target->pressed = false;
    target->procCaptureLost();
  }
  wantedCursor = defaultCursor;
  applyCursor();
}

bool WindowMouseService::dragOver(DropInfo& info, bool dropping) {
  if (info.files.empty()) return true;
  const Ui::POINT client = toClient(info.point.x, info.point.y);
  WindowMouse* target = findTargetIf(client.x, client.y, [](WindowMouse& t) { return t.acceptsDrop; });
  const TargetScope scope(target);
  if (dropping) ToolTips::hide();
  if (target != dropHover) {
    endDropHover();
    dropHover = target;
  }
  if (target == nullptr) return true;
  const std::int32_t x = localX(*target, client.x), y = localY(*target, client.y);
  if (dropping) {
    if (target->procDrop(x, y, info)) info.accepted = true;
  } else if (target->procDragOver(x, y, info)) {
    info.accepted = true;
    if (Ui::getForegroundWindow() != window) Ui::setForegroundWindow(window);
  }
  return true;
}

void WindowMouseService::endDropHover() {
  ToolTips::hide();
  if (dropHover == nullptr) return;
  WindowMouse* left = dropHover;
  dropHover = nullptr;
  left->procDragLeave();
}

void WindowMouseService::startColorPick(WindowMouse* target) {
  if (colorPick == target) return;
  if (colorPick != nullptr) cancelColorPick();
  if (captured != nullptr && captured->pressed) {
    captured->pressed = false;
    captured->procCaptureLost();
  }
  captured = nullptr;
  dragging = false;
  endHover();
  colorPick = target;
  wantedCursor = cursor(CursorPicker);
  applyCursor();
}

bool WindowMouseService::finishColorPick() {
  if (colorPick == nullptr) return false;
  WindowMouse* target = colorPick;
  colorPick = nullptr;
  if (target->hitRect->contains(Ui::getXLParam(lastMovePoint_), Ui::getYLParam(lastMovePoint_))) {
    target->procPickColor(nullptr);
  } else {
    Ui::POINT screen;
    std::uint8_t rgb[3] = {0, 0, 0};
    Ui::getCursorPos(&screen);
    Ui::getScreenPixel(screen.x, screen.y, rgb);
    target->procPickColor(rgb);
  }
  wantedCursor = defaultCursor;
  applyCursor();
  return true;
}

void WindowMouseService::cancelColorPick() {
  if (colorPick == nullptr) return;
  WindowMouse* target = colorPick;
  colorPick = nullptr;
  target->procPickColor(nullptr);
  wantedCursor = defaultCursor;
  applyCursor();
}

bool WindowMouseService::procMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case Ui::WM_ACTIVATE:
      if (Ui::loWord(wParam) != Ui::WA_INACTIVE) endReleasedKeyHold();
      else finishColorPick();
      return false;
    case Ui::WM_KILLFOCUS:
      releaseFocus(nullptr);
      return true;
    case Ui::WM_CONTEXTMENU: return contextMenu(lParam);
    case Ui::WM_NCMOUSEMOVE:
    case Ui::WM_MOUSELEAVE:
      endHover();
      return true;
    case Ui::WM_KEYDOWN: return keyDown(wParam, false);
    case Ui::WM_KEYUP:
      if (keyHold != nullptr && wParam == heldKey) {
        WindowMouse* target = keyHold;
        keyHold = nullptr;
        target->procKeyRelease();
      }
      return false;
    case Ui::WM_CHAR: return focus != nullptr && focus->procChar(static_cast<char16_t>(wParam));
    case Ui::WM_SYSKEYDOWN: return keyDown(wParam, true);
    case Ui::WM_SYSCHAR: return lastSysKeyResult_;
    case Ui::WM_IME_STARTCOMPOSITION: return imeStartComposition();
    case Ui::WM_IME_COMPOSITION: return imeComposition(lParam);
    case Ui::WM_MOUSEMOVE: return mouseMove(lParam, false);
    case Ui::WM_LBUTTONDOWN:
      if (finishColorPick()) return false;
      return buttonDown(message, lParam);
    case Ui::WM_LBUTTONUP: return buttonUp(message, lParam);
    case Ui::WM_RBUTTONDOWN:
      cancelColorPick();
      return buttonDown(message, lParam);
    case Ui::WM_RBUTTONUP: return buttonUp(message, lParam);
    case Ui::WM_MOUSEWHEEL: return wheel(wParam, lParam);
    case Ui::WM_CAPTURECHANGED:
      captureChanged();
      return true;
    case Ui::WM_IME_CHAR: return true;
    case Ui::WM_MOUSEHOVER:
      if (hover != nullptr && !hover->pressed) {
        WindowMouse* target = hover;
        ToolTips::hoverBy(target, [target] { target->procMouseHover(); });
      }
      return true;
    case Ui::WM_USER + 1: return dragOver(*reinterpret_cast<DropInfo*>(lParam), false);
    case Ui::WM_USER + 2: return dragOver(*reinterpret_cast<DropInfo*>(lParam), true);
    case Ui::WM_USER + 3:
      endDropHover();
      return true;
    default: return false;
  }
}

}  // namespace Window
