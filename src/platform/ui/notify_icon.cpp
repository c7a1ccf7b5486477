#include "platform/ui/notify_icon.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <map>
#include <utility>

#include "platform/os/error.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

std::map<std::pair<HWND, UINT>, QSystemTrayIcon*>& icons() {
  static std::map<std::pair<HWND, UINT>, QSystemTrayIcon*> shown;
  return shown;
}

void apply(QSystemTrayIcon* icon, const NOTIFYICONDATAW& data) {
  icon->setToolTip(QString::fromStdWString(data.tip));
  if (!data.info.empty())
    icon->showMessage(QString::fromStdWString(data.infoTitle), QString::fromStdWString(data.info));
}

}  // namespace

bool isNotificationAreaAvailable() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QSystemTrayIcon::isSystemTrayAvailable();
}

bool shellNotifyIcon(UINT message, const NOTIFYICONDATAW& data) {
  const auto key = std::make_pair(data.window, data.id);
  auto found = icons().find(key);
  switch (message) {
    case NIM_ADD: {
      if (found != icons().end()) {
        setLastError(ERROR_ALREADY_EXISTS);
        return false;
      }
      if (!isNotificationAreaAvailable() || !isWindow(data.window)) {
        setLastError(ERROR_NOT_SUPPORTED);
        return false;
      }
      auto* icon = new QSystemTrayIcon(data.window->widget->windowIcon());
      icons()[key] = icon;
      icon->show();
      apply(icon, data);
      return true;
    }
    case NIM_MODIFY:
      if (found == icons().end()) break;
      apply(found->second, data);
      return true;
    case NIM_DELETE:
      if (found == icons().end()) break;
      delete found->second;
      icons().erase(found);
      return true;
    default: break;
  }
  setLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace Platform::Ui
