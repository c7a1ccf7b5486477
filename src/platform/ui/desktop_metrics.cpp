#include "platform/ui/desktop_metrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <cmath>

namespace Platform::Ui {

void queryDesktopMetrics(Platform::SystemMetrics& metrics) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  const QStyleHints* hints = QGuiApplication::styleHints();
  if (hints->keyboardAutoRepeatRate() > 0) metrics.keyRepeatInterval = 1000 / hints->keyboardAutoRepeatRate();
  // Qt gives the whole on-and-off cycle.
  if (hints->cursorFlashTime() > 0) metrics.caretBlinkTime = hints->cursorFlashTime() / 2;
  if (hints->startDragDistance() > 0) metrics.dragWidth = metrics.dragHeight = hints->startDragDistance();
  if (hints->mouseDoubleClickInterval() > 0) metrics.doubleClickTime = hints->mouseDoubleClickInterval();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // In device pixels, as a per-monitor aware program sees the screen.
    const qreal ratio = screen->devicePixelRatio();
    metrics.screenWidth = static_cast<int>(std::lround(screen->size().width() * ratio));
    metrics.screenHeight = static_cast<int>(std::lround(screen->size().height() * ratio));
    metrics.dpi = static_cast<int>(std::lround(screen->logicalDotsPerInch() * ratio));
  }
}

}  // namespace Platform::Ui
