#include "window/window_mouse.h"

#include <algorithm>
#include <cstdlib>

#include "system/setting_service.h"

namespace Window {

namespace Ui = Platform::Ui;

const WindowMouseService::MouseCursor WindowMouseService::kCursors[17] = {
    {0, true},      {Ui::IDC_ARROW, true}, {Ui::IDC_SIZEWE, true},      {Ui::IDC_SIZENS, true},
    {Ui::IDC_SIZEALL, true}, {Ui::IDC_HAND, true}, {Ui::IDC_IBEAM, true}, {Ui::IDC_NO, true},
    {Ui::IDC_WAIT, true},    {Ui::IDC_APPSTARTING, true}, {129, false}, {143, false},
    {130, false},   {0x7F8C, true}, {0x7F8D, true}, {0x7F91, true}, {0x7F92, true},
};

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

WindowMouseService::WindowMouseService() : defaultCursor(cursor(CursorArrow)), wantedCursor(cursor(CursorArrow)) {}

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
  // Own cursors come with their pictures; until then they show as the arrow.
  const std::uint32_t id = wantedCursor->system ? wantedCursor->id : Ui::IDC_ARROW;
  Ui::setCursor(window, id);
}

void WindowMouseService::addMouse(WindowMouse* target) { targets.push_back(target); }

void WindowMouseService::removeMouse(WindowMouse* target) {
  const auto found = std::find(targets.begin(), targets.end(), target);
  if (found != targets.end()) {
    *found = targets.back();
    targets.pop_back();
  }
  if (captured == target) {
    captured = nullptr;
    dragging = false;
  }
  if (hover == target) hover = nullptr;
}

WindowMouse* WindowMouseService::findTarget(std::int32_t x, std::int32_t y) {
  if (captured != nullptr) return captured;
  WindowMouse* best = nullptr;
  std::int32_t bestDistance = 0;
  for (WindowMouse* target : targets) {
    if (!target->visible || target->hitRect == nullptr || !target->hitRect->contains(x, y)) continue;
    const Rect& r = *target->hitRect;
    const std::int32_t distance = std::abs(x - (r.x + r.width / 2)) + std::abs(y - (r.y + r.height / 2));
    if (best == nullptr || target->depth > best->depth || (target->depth == best->depth && distance < bestDistance)) {
      best = target;
      bestDistance = distance;
    }
  }
  return best != nullptr && best->enabled ? best : nullptr;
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
}

void WindowMouseService::cancelPress() {
  if (captured != nullptr) {
    captured->pressed = false;
    if (dragging) {
      dragging = false;
      captured->procDragCancel();
    }
  }
  dragging = false;
  wantedCursor = defaultCursor;
  applyCursor();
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
  left->procMouseLeave();
}

bool WindowMouseService::mouseMove(Ui::LPARAM point, bool synthetic) {
  if (!synthetic && point == lastMovePoint_) return true;
  lastMovePoint_ = point;
  const std::int32_t x = Ui::getXLParam(point), y = Ui::getYLParam(point);
  if (dragging) {
    if (!thresholdPassed) {
      const std::int32_t dx = std::abs(x - Ui::getXLParam(lastPressPoint_));
      const std::int32_t dy = std::abs(y - Ui::getYLParam(lastPressPoint_));
      if (dx == 0 && dy == 0) return true;
      const Setting::SettingService* settings = Setting::SettingService::Get();
      const int dragWidth = std::max(1, settings != nullptr ? settings->dragWidth : 4);
      const int dragHeight = std::max(1, settings != nullptr ? settings->dragHeight : 4);
      const auto doubleClickTime = std::chrono::milliseconds(settings != nullptr ? settings->doubleClickTime : 500);
      if (dx < dragWidth && dy < dragHeight && Clock::now() - lastPressTime_ < doubleClickTime) return true;
      thresholdPassed = true;
    }
    WindowMouse* target = findTarget(x, y);
    if (target != nullptr && target->pressed) target->procMouseDrag(x - dragOffsetX, y - dragOffsetY);
    applyCursor();
    return true;
  }
  wantedCursor = defaultCursor;
  WindowMouse* target = findTarget(x, y);
  if (target != hover) {
    endHover();
    if (target != nullptr) {
      hover = target;
      target->hovered = true;
      target->procMouseEnter();
    }
  }
  if (target != nullptr) target->procMouseMove(x - target->hitRect->x, y - target->hitRect->y);
  applyCursor();
  return true;
}

void WindowMouseService::beginClick(Ui::UINT message, Ui::LPARAM point) {
  const Clock::time_point now = Clock::now();
  const Setting::SettingService* settings = Setting::SettingService::Get();
  const auto doubleClickTime = std::chrono::milliseconds(settings != nullptr ? settings->doubleClickTime : 500);
  if (message == lastPressMessage_ && now - lastPressTime_ < doubleClickTime && point == lastPressPoint_) {
    doubleClick = true;
    return;
  }
  lastPressMessage_ = message;
  lastPressTime_ = now;
  lastPressPoint_ = point;
  doubleClick = false;
  if (point != lastMovePoint_) mouseMove(point, true);
}

bool WindowMouseService::buttonDown(Ui::UINT message, Ui::LPARAM point) {
  beginClick(message, point);
  Ui::setCapture(window);
  const std::int32_t x = Ui::getXLParam(point), y = Ui::getYLParam(point);
  WindowMouse* target = findTarget(x, y);
  if (captured != target) {
    if (captured != nullptr && captured->pressed) {
      captured->pressed = false;
      captured->procCaptureLost();
    }
    dragging = false;
    captured = target;
  }
  if (target != nullptr && !target->pressed) target->procLButtonDown(x - target->hitRect->x, y - target->hitRect->y);
  applyCursor();
  return target != nullptr && target->pressed;
}

bool WindowMouseService::buttonUp(Ui::LPARAM point) {
  const std::int32_t x = Ui::getXLParam(point), y = Ui::getYLParam(point);
  WindowMouse* target = findTarget(x, y);
  const bool pressed = target != nullptr && target->pressed;
  if (pressed) target->procLButtonUp(x - target->hitRect->x, y - target->hitRect->y);
  applyCursor();
  const bool handled = pressed && thresholdPassed;
  Ui::releaseCapture();
  return handled;
}

void WindowMouseService::captureChanged() {
  WindowMouse* target = captured;
  captured = nullptr;
  dragging = false;
  if (target != nullptr && target->pressed) {
    target->pressed = false;
    target->procCaptureLost();
  }
  wantedCursor = defaultCursor;
  applyCursor();
}

bool WindowMouseService::procMessage(HWND, Ui::UINT message, Ui::WPARAM, Ui::LPARAM lParam) {
  switch (message) {
    case Ui::WM_MOUSELEAVE:
      endHover();
      return true;
    case Ui::WM_MOUSEMOVE: return mouseMove(lParam, false);
    case Ui::WM_LBUTTONDOWN: return buttonDown(message, lParam);
    case Ui::WM_LBUTTONUP: return buttonUp(lParam);
    case Ui::WM_CAPTURECHANGED:
      captureChanged();
      return true;
    default: return false;
  }
}

}  // namespace Window
