#include "window/window_service.h"

#include <algorithm>

#include "edit/edit_service.h"
#include "platform/ui/message_loop.h"
#include "plugin/user_interface.h"
#include "system/exception.h"
#include "system/notice.h"
#include "system/setting_service.h"
#include "window/drop_target.h"
#include "window/list_box.h"
#include "window/tooltip.h"
#include "window/window_footer.h"

namespace Window {

namespace Ui = Platform::Ui;

namespace {

constexpr std::int32_t kMinimumTrackSize = 256;

// Input, closing, commands and dropped files: what the lock swallows.
bool lockedOut(UINT message) {
  return message == Ui::WM_CLOSE || (message >= Ui::WM_KEYDOWN && message <= Ui::WM_UNICHAR) ||
         message == Ui::WM_COMMAND || (message >= Ui::WM_MOUSEMOVE && message <= Ui::WM_MOUSEHWHEEL) ||
         (message >= Ui::WM_USER + 1 && message <= Ui::WM_USER + 3);
}

}  // namespace

WindowService::WindowService() : WindowMouse(&selfRect_, 0) {
  if (System::IniFile* settings = Setting::getMainIniFile()) {
    const System::IniFile::SectionRef stored = settings->getSection("Window");
    for (const char* key : {"x", "y", "w", "h"}) placementStored_ = placementStored_ || stored.find(key) != nullptr;
    config_.load(*settings);
  } else {
    config_.load(System::IniFile());
  }
  registerWindowResources();
  try {
    registerClass();
    createWindowManager();
  } catch (...) {
    release();
    throw;
  }
}

WindowService::~WindowService() {
  if (System::IniFile* settings = Setting::getMainIniFile()) config_.save(*settings);
  for (Platform::HANDLE handle : waitHandles_) Ui::removeWaitHandle(handle);
  waitHandles_.clear();
  release();
}

void WindowService::release() {
  NotifyIcon::remove();
  ToolTips::hide();
  footer.reset();
  if (WindowMouseService* mouse = WindowMouseService::Get(); mouse != nullptr && mouse->window == window)
    mouse->setWindow(nullptr);
  // Gone without ending the loop: only a closed window does that.
  const HWND closing = window;
  window = nullptr;
  if (Ui::isWindow(closing)) Ui::destroyWindow(closing);
  if (classRegistered_) Ui::unregisterClass(kClassName);
  classRegistered_ = false;
}

void WindowService::registerClass() {
  if (!Ui::registerClass({kClassName, &WindowService::windowProc, kIconResource}))
    throw System::makeLastErrorException("RegisterClassExW", "Window::WindowService::registerClass");
  classRegistered_ = true;
}

void WindowService::createWindowManager() {
  constexpr const char* kPlace = "Window::WindowService::createWindowManager";
  // Messages sent while the window is made reach the default procedure.
  const HWND made = Ui::createWindow(kClassName, title, Ui::WS_OVERLAPPEDWINDOW | Ui::WS_CLIPCHILDREN, x, y, w, h);
  if (made == nullptr) throw System::makeLastErrorException("CreateWindowExW", kPlace);
  window = made;
  Ui::setUserData(window, reinterpret_cast<std::intptr_t>(static_cast<WindowProcHook*>(this)));
  if (WindowMouseService* mouse = WindowMouseService::Get()) {
    mouse->setWindow(window);
    mouse->setDefaultCursor(WindowMouseService::cursor(WindowMouseService::CursorArrow));
  }
  createRenderTarget(window);
  setWindowMenu(window);
  Ui::RECT client;
  Ui::getClientRect(window, &client);
  selfRect_ = {0, 0, client.right, client.bottom};
  setLayoutArea(client.right, client.bottom);
  footer = std::make_unique<WindowFooter>(*this);
  if (!placementStored_) fitToWorkArea();
  Ui::showWindow(window, zoom != 0 ? Ui::SW_MAXIMIZE : Ui::SW_SHOW);
  // A shown window may have gained its frame.
  if (!placementStored_) fitToWorkArea();
  Ui::updateWindow(window);
}

void WindowService::fitToWorkArea() {
  Ui::RECT area, frame, client;
  if (!Ui::getWindowRect(window, &frame) || !Ui::getClientRect(window, &client) ||
      !Ui::getWorkArea({frame.left, frame.top}, &area))
    return;
  // What the frame, the title and the menu bar add to the client area.
  const std::int32_t extraWidth = frame.right - frame.left - client.right;
  const std::int32_t extraHeight = frame.bottom - frame.top - client.bottom;
  const std::int32_t width = std::max(1, std::min(client.right, area.right - area.left - extraWidth));
  const std::int32_t height = std::max(1, std::min(client.bottom, area.bottom - area.top - extraHeight));
  const std::int32_t left = std::clamp(frame.left, area.left, std::max(area.left, area.right - width - extraWidth));
  const std::int32_t top = std::clamp(frame.top, area.top, std::max(area.top, area.bottom - height - extraHeight));
  if (width == client.right && height == client.bottom && left == frame.left && top == frame.top) return;
  Ui::setWindowPos(window, left, top, width, height, 0);
}

LRESULT WindowService::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* hook = reinterpret_cast<WindowProcHook*>(Ui::getUserData(hwnd));
  if (hook == nullptr) return defaultWindowProc(hwnd, message, wParam, lParam);
  if (!Plugin::isUserInterfaceEnabled()) {
    // A copy: the hook may end the lock, and with it the installed hook,
    // while it runs.
    const Plugin::MessageHook messageHook = Plugin::getUserInterfaceMessageHook();
    if (messageHook && messageHook(hwnd, message, wParam, lParam)) return 0;
    if (lockedOut(message)) return 0;
  }
  if (ListBox::isShown()) {
    // The list keeps the presses and menus of the window while it is open.
    if (message == Ui::WM_LBUTTONDOWN) {
      ListBox::hide();
      return Ui::defWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == Ui::WM_RBUTTONDOWN || message == Ui::WM_CONTEXTMENU)
      return Ui::defWindowProc(hwnd, message, wParam, lParam);
  }
  if (WindowMouseService* mouse = WindowMouseService::Get();
      mouse != nullptr && mouse->procMessage(hwnd, message, wParam, lParam))
    return 0;
  return hook->procWindow(hwnd, message, wParam, lParam);
}

LRESULT WindowService::defaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case Ui::WM_CREATE:
      DropTarget::registerWindow(hwnd);
      return 0;
    case Ui::WM_DESTROY: {
      DropTarget::revokeWindow(hwnd);
      // Only the destruction of the live main window ends the loop.
      WindowService* service = Get();
      if (service != nullptr && service->window == hwnd) {
        service->window = nullptr;
        Ui::postQuitMessage(0);
      }
      return 0;
    }
    default: return Ui::defWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT WindowService::procWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case Ui::WM_SIZE:
      resize(Ui::loWord(static_cast<std::uintptr_t>(lParam)), Ui::hiWord(static_cast<std::uintptr_t>(lParam)));
      return 0;
    case Ui::WM_PAINT:
      paint();
      return 0;
    case Ui::WM_CLOSE: {
      // The program may end after the question: what waits to be told is
      // told before it, and what came while it was open before the end.
      System::Notice::tellWaiting();
      Edit::EditService* edit = Edit::EditService::Get();
      if (edit != nullptr && !edit->confirmDiscardProject()) return 0;
      System::Notice::tellWaiting();
      return defaultWindowProc(hwnd, message, wParam, lParam);
    }
    case Ui::WM_MOUSEACTIVATE: return Ui::getActiveWindow() == hwnd ? 0 : Ui::MA_ACTIVATEANDEAT;
    case Ui::WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<Ui::MINMAXINFO*>(lParam);
      info->minTrackSize = {kMinimumTrackSize, kMinimumTrackSize};
      return 0;
    }
    case Ui::WM_WINDOWPOSCHANGED:
      storePlacement(*reinterpret_cast<const Ui::WINDOWPOS*>(lParam));
      Ui::defWindowProc(hwnd, message, wParam, lParam);
      return 0;
    case Ui::WM_COMMAND:
      // Controls' notifications carry their window; menus carry none.
      if (lParam == 0) runCommand(Ui::loWord(wParam));
      return 0;
    case Ui::WM_INITMENUPOPUP:
      refreshMenus();
      return 0;
    case Ui::WM_USER:
      if (eventService != nullptr)
        eventService->processEventCommandMessage(static_cast<Event::EventCommandType>(wParam),
                                                 static_cast<std::int64_t>(lParam));
      return 0;
    default: return defaultWindowProc(hwnd, message, wParam, lParam);
  }
}

void WindowService::storePlacement(const Ui::WINDOWPOS& position) {
  if (Ui::isIconic(window)) return;
  if (Ui::isZoomed(window)) {
    // The restored placement stays for the next start.
    zoom = 1;
    return;
  }
  zoom = 0;
  if ((position.flags & Ui::SWP_NOMOVE) == 0) {
    x = position.x;
    y = position.y;
  }
  if ((position.flags & Ui::SWP_NOSIZE) == 0) {
    w = position.cx;
    h = position.cy;
  }
}

void WindowService::paint() {
  DrawScope scope(*this, 0, 0, rect.width, rect.height, true);
  for (WindowClient* client : clients)
    if (client->isVisible()) client->procPaint();
  drawBackground();
  drawFooter();
  drawSeparators();
  Ui::validateRect(window);
}

void WindowService::redrawLayout() {
  DrawScope scope(*this, 0, 0, rect.width, rect.height, true);
  layoutClients();
  updatePlacements(true);
  drawBackground();
  drawFooter();
  drawSeparators();
}

void WindowService::resize(std::int32_t width, std::int32_t height) {
  if (width != selfRect_.width || height != selfRect_.height) {
    selfRect_ = {0, 0, width, height};
    resizeRenderTarget(width, height);
  }
  rect = {0, 0, width, height};
  setLayoutArea(width, height);
  redrawLayout();
  Ui::validateRect(window);
}

void WindowService::updateLayout() {
  Ui::RECT client;
  if (!Ui::getClientRect(window, &client)) return;
  resize(client.right, client.bottom);
}

void WindowService::enableMainWindow(const bool& flag) {
  if (!flag) return;
  Ui::enableWindow(window, true);
  Ui::setForegroundWindow(window);
}

void WindowService::processMessage() {
  // Without a main window nothing could end the loop.
  WindowService* service = Get();
  if (service == nullptr || !Ui::isWindow(service->window)) return;
  Ui::runMessageLoop();
}

void WindowService::addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) {
  if (!Ui::addWaitHandle(handle, std::move(callback))) return;
  if (WindowService* service = Get()) service->waitHandles_.push_back(handle);
}

void WindowService::removeWaitHandle(Platform::HANDLE handle) {
  Ui::removeWaitHandle(handle);
  if (WindowService* service = Get()) std::erase(service->waitHandles_, handle);
}

void WindowService::removeClient(WindowClient* client) {
  std::erase(clients, client);
  std::erase(splitterSet, client);
  std::erase_if(lentRooms_, [client](const LentRoom& room) { return room.shown == client; });
  for (LentRoom& room : lentRooms_)
    std::erase_if(room.lenders, [client](const Lender& lender) { return lender.client == client; });
}

}  // namespace Window
