#include "platform/ui/notify_icon.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QToolTip>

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

// The notice window goes with its owner's widget.
QPointer<QLabel>& noticeWindow() {
  static QPointer<QLabel> label;
  return label;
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

bool showNoticeWindow(HWND owner, const std::wstring& title, const std::wstring& text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !isWindow(owner)) return false;
  QPointer<QLabel>& label = noticeWindow();
  if (label != nullptr && label->parentWidget() != owner->widget) delete label;
  if (label == nullptr) {
    label = new QLabel(owner->widget, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setTextFormat(Qt::PlainText);
    label->setPalette(QToolTip::palette());
    label->setFont(QToolTip::font());
    label->setMargin(8);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  label->setText(QString::fromStdWString(title + L"\n" + text));
  label->setWindowTitle(QString::fromStdWString(text));
  label->adjustSize();
  const QWidget* widget = owner->widget;
  const QPoint corner = widget->mapToGlobal(QPoint(widget->width(), widget->height()));
  constexpr int kMargin = 12;
  label->move(corner.x() - label->width() - kMargin, corner.y() - label->height() - kMargin);
  label->show();
  return true;
}

void hideNoticeWindow() {
  if (noticeWindow() != nullptr) noticeWindow()->hide();
}

bool isNoticeWindowVisible() { return noticeWindow() != nullptr && noticeWindow()->isVisible(); }

std::wstring getNoticeWindowText() {
  return noticeWindow() != nullptr ? noticeWindow()->text().toStdWString() : std::wstring();
}

}  // namespace Platform::Ui
