#include "window/window_client.h"

#include <algorithm>

#include "system/exception.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "window/menu.h"
#include "window/window_service.h"

namespace Window {
namespace {

constexpr std::int32_t kClientDepth = 100;

WindowService& serviceOrThrow() {
  WindowService* service = WindowService::Get();
  if (service == nullptr) throw System::makeException("Window::WindowClient::WindowClient", "window service not ready.");
  return *service;
}

}  // namespace

WindowClient::Placement::Placement(const char* windowId, const DefaultPlacement& d)
    : config(windowId),
      left_(config, "left", &edges[EdgeLeft], d.left),
      top_(config, "top", &edges[EdgeTop], d.top),
      right_(config, "right", &edges[EdgeRight], d.right),
      bottom_(config, "bottom", &edges[EdgeBottom], d.bottom),
      area_(config, "area", &area, d.area),
      hide_(config, "hide", &hide, d.visible ? 0 : 1) {}

WindowClient::WindowClient(std::string id, std::wstring clientTitle, const DefaultPlacement& defaults)
    : WindowMouse(&bounds, kClientDepth),
      windowService(&serviceOrThrow()),
      windowId(std::move(id)),
      title(std::move(clientTitle)),
      placement(windowId.c_str(), defaults) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    placement.config.load(*settings);
    saver_.emplace(placement.config, *settings);
  } else {
    placement.config.load(System::IniFile());
  }
  acceptsContextMenu = true;
  windowService->addClient(this);
}

WindowClient::~WindowClient() {
  if (WindowService* service = WindowService::Get(); service == windowService) service->removeClient(this);
}

void WindowClient::setVisible(bool show) {
  placement.hide = show ? 0 : 1;
  updatePlacement(false);
}

void WindowClient::addMenuItems(MenuBuilder& menu) { windowService->addPlacementMenu(*this, menu); }

void WindowClient::procContextMenu(std::int32_t, std::int32_t) {
  PopupMenu menu;
  addMenuItems(menu);
  menu.show();
}

void WindowClient::updatePlacement(bool force) {
  if (!isVisible()) {
    const Window::Rect hidden{kHidden, kHidden, 0, 0};
    if (bounds != hidden) {
      bounds = hidden;
      procMove();
    } else if (force) {
      procMove();
    }
    // A press held in what is hidden now ends whole.
    if (WindowMouseService* mouse = WindowMouseService::Get()) mouse->endHiddenPress();
    return;
  }
  const Window::Rect now = placementRect();
  if (now == bounds && !force) return;
  bounds = now;
  procMove();
  procPaint();
}

Window::Rect WindowClient::placementRect() const {
  const std::int32_t s = Setting::windowSeparatorSize;
  const float width = static_cast<float>(windowService->layoutWidth);
  const float height = static_cast<float>(windowService->layoutHeight);
  const std::int32_t left = static_cast<std::int32_t>(width * edge(EdgeLeft));
  const std::int32_t top = static_cast<std::int32_t>(height * edge(EdgeTop));
  return {left + 1, top, std::max(0, static_cast<std::int32_t>(width * edge(EdgeRight)) - s - left),
          std::max(0, static_cast<std::int32_t>(height * edge(EdgeBottom)) - s - top)};
}

WindowClientRenderTarget::WindowClientRenderTarget(std::string windowId, std::wstring clientTitle,
                                                   const DefaultPlacement& defaults)
    : WindowClient(std::move(windowId), std::move(clientTitle), defaults) {
  target = windowService->target;
  drawState = windowService->drawState;
}

}  // namespace Window
