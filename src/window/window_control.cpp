#include "window/window_control.h"

#include <algorithm>

#include "window/window_service.h"

namespace Window {

WindowControlContainer::WindowControlContainer(const Rect* source, const Rect* clip, std::int32_t containerDepth)
    : depth(containerDepth), clipRect(clip), sourceRect(source) {
  derivedRect = {source->x - scrollX, source->y - scrollY, source->width, source->height};
}

void WindowControlContainer::updateLayout() {
  derivedRect = {sourceRect->x - scrollX, sourceRect->y - scrollY, sourceRect->width, sourceRect->height};
  // A copy: a child may add or remove controls while it moves.
  const std::vector<WindowControl*> laidOut = children;
  for (WindowControl* child : laidOut) {
    child->updatePosition();
    child->procMove();
  }
}

WindowControl::WindowControl(WindowControlContainer& owner, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom)
    : WindowMouse(&visibleRect, owner.depth + 1),
      container(&owner),
      anchorLeft(left),
      anchorTop(top),
      anchorRight(right),
      anchorBottom(bottom),
      clipRect(owner.clipRect),
      parentRect(&owner.derivedRect) {
  container->children.push_back(this);
  WindowControl::updatePosition();
}

WindowControl::WindowControl(WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom)
    : WindowMouse(&visibleRect, parent.depth + 1),
      container(parent.container),
      anchorLeft(left),
      anchorTop(top),
      anchorRight(right),
      anchorBottom(bottom),
      clipRect(&parent.visibleRect),
      parentRect(&parent.fullRect) {
  container->children.push_back(this);
  WindowControl::updatePosition();
}

WindowControl::~WindowControl() { std::erase(container->children, this); }

void WindowControl::updatePosition() {
  const Rect& p = *parentRect;
  const std::int32_t x1 = anchorLeft + (anchorLeft < 0 ? p.x + p.width : p.x);
  const std::int32_t y1 = anchorTop + (anchorTop < 0 ? p.y + p.height : p.y);
  const std::int32_t x2 = std::max(x1, anchorRight > 0 ? x1 + anchorRight : p.x + p.width + anchorRight);
  const std::int32_t y2 = std::max(y1, anchorBottom > 0 ? y1 + anchorBottom : p.y + p.height + anchorBottom);
  setRect(x1, y1, x2, y2);
}

void WindowControl::setRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  fullRect = {x1, y1, x2 - x1, y2 - y1};
  const Rect& c = *clipRect;
  const auto clampTo = [](std::int32_t v, std::int32_t lo, std::int32_t extent) {
    return std::min(std::max(v, lo), lo + std::max(extent, 0));
  };
  const std::int32_t left = clampTo(x1, c.x, c.width), right = clampTo(x2, c.x, c.width);
  const std::int32_t top = clampTo(y1, c.y, c.height), bottom = clampTo(y2, c.y, c.height);
  visibleRect = {left, top, right - left, bottom - top};
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControlContainer& owner, std::int32_t left,
                                                     std::int32_t top, std::int32_t right, std::int32_t bottom)
    : WindowControl(owner, left, top, right, bottom) {
  bindTarget();
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControl& parent, std::int32_t left, std::int32_t top,
                                                     std::int32_t right, std::int32_t bottom)
    : WindowControl(parent, left, top, right, bottom) {
  bindTarget();
}

void WindowControlRenderTarget::bindTarget() {
  if (WindowService* service = WindowService::Get()) {
    target = service->target;
    drawState = service->drawState;
  }
}

}  // namespace Window
