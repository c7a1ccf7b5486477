#include "window/tooltip.h"

#include "platform/ui/input.h"
#include "platform/ui/notify_icon.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/window_control.h"
#include "window/window_mouse.h"

namespace Window {

namespace Ui = Platform::Ui;

void ToolTips::initialize() {
  if (window != nullptr) return;
  window = Ui::createToolTip(WindowMouseService::mainWindow());
  if (window == nullptr) throw System::makeLastErrorException("CreateWindowExW", "Window::ToolTips::initialize");
  Ui::toolTipSetMaxWidth(window, 65536);
  if (shown) {
    Ui::toolTipTrackActivate(window, false);
    shown = false;
  }
  if (Event::EventService* events = Event::EventService::Get()) {
    events->onApplicationExit.add([] {
      hide();
      Ui::destroyToolTip(window);
      window = nullptr;
    });
  }
}

void ToolTips::show(Ui::POINT screen, const std::wstring& shownText, std::int32_t shownTimeout) {
  initialize();
  ++shows;
  hoverOwner = nullptr;
  if (shownTimeout != 0) {
    timeout = shownTimeout;
    if (shownTimeout > 0)
      timer.set(static_cast<std::uint32_t>(shownTimeout), [] {
        if (timeout != 0 && shown) hide();
      });
  } else {
    timeout = 0;
    timer.clear();
  }
  std::wstring label = Translate::translate(Translate::Table::Message, shownText.c_str());
  if (label.size() > kMaxText) label.resize(kMaxText);
  if (label != text) {
    text = label;
    Ui::toolTipSetText(window, text);
  }
  Ui::toolTipTrackPosition(window, screen.x, screen.y);
  if (!shown) {
    shown = true;
    Ui::toolTipTrackActivate(window, true);
  }
  // Only the right edge is kept on the screens.
  Ui::RECT tip;
  const Ui::RECT screens = Ui::getVirtualScreenRect();
  if (Ui::getToolTipRect(window, &tip) && tip.right > screens.right)
    Ui::toolTipTrackPosition(window, screen.x - (tip.right - screens.right), screen.y);
}

void ToolTips::showAtCursor(const std::wstring& shownText, std::int32_t shownTimeout) {
  Ui::POINT at;
  Ui::getCursorPos(&at);
  at.y += Ui::getCursorHeight();
  show(at, shownText, shownTimeout);
}

void ToolTips::showBeside(const WindowControl& control, const std::wstring& shownText) {
  Ui::POINT at{control.fullRect.x + control.fullRect.width + 2, control.fullRect.y};
  Ui::clientToScreen(WindowMouseService::mainWindow(), &at);
  show(at, shownText, 0);
}

void ToolTips::showBelowWindow(Ui::HWND native, const std::wstring& title, const std::wstring& shownText) {
  Ui::RECT frame;
  if (!Ui::getWindowRect(native, &frame)) return;
  const std::wstring heading = Translate::translate(Translate::Table::Message, title.c_str());
  show({frame.left, frame.bottom + 1}, heading + L" " + shownText, 3000);
}

void ToolTips::hide() {
  hoverOwner = nullptr;
  if (!shown) return;
  shown = false;
  timeout = 0;
  timer.clear();
  Ui::toolTipTrackActivate(window, false);
}

void ToolTips::hideOnMouseMove() {
  if (timeout < 0 && shown) hide();
}

void ToolTips::hoverBy(const void* target, const std::function<void()>& hover) {
  const std::uint64_t before = shows;
  hover();
  if (shown && shows != before) hoverOwner = target;
}

void ToolTips::leftBy(const void* target) {
  if (target != nullptr && hoverOwner == target) hide();
}

void NotifyIcon::show(const std::wstring& title, const std::wstring& text) {
  remove();
  Ui::NOTIFYICONDATAW data;
  data.window = WindowMouseService::mainWindow();
  data.tip = L"Tavren Montax2";
  data.infoTitle = title;
  data.info = text;
  if (!Ui::shellNotifyIcon(Ui::NIM_ADD, data)) {
    // No notification area: the notice shows in a window of its own, and
    // goes to the log.
    System::Log::info("Window::NotifyIcon::show", "%s", System::toUtf8(title + L"\n" + text).c_str());
    if (!Ui::showNoticeWindow(data.window, title, text)) return;
  }
  shown = true;
  timer.set(5000, [] { remove(); });
}

void NotifyIcon::remove() {
  if (!shown) return;
  Ui::NOTIFYICONDATAW data;
  data.window = WindowMouseService::mainWindow();
  Ui::shellNotifyIcon(Ui::NIM_DELETE, data);
  Ui::hideNoticeWindow();
  shown = false;
  timer.clear();
}

}  // namespace Window
