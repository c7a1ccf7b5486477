#include "platform/ui/owned_windows.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/ui/window.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

// The first shown window up the owners, else a shown main window.
QWidget* ownerOf(const QWidget* window) {
  for (QWidget* up = window->parentWidget(); up != nullptr; up = up->parentWidget()) {
    up = up->window();
    if (up->isVisible()) return up;
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != window && top->isVisible() && dynamic_cast<WindowWidget*>(top) != nullptr) return top;
  return nullptr;
}

class OwnedWindowWatcher final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // What the program shows and hides, not what the display does to it.
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || event->spontaneous() ||
        !watched->isWidgetType())
      return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    if (event->type() == QEvent::Show) {
      // A pop-up list or menu grabs the pointer; a tooltip takes nothing.
      if (window->windowType() == Qt::Popup) yieldCaptureToModal();
      return false;
    }
    // Only a window that held the activation hands it on: another
    // program's window that took it keeps it. (Qt has let go of the active
    // widget by now, not yet of the window.)
    if (window->windowHandle() == nullptr || QGuiApplication::focusWindow() != window->windowHandle()) return false;
    if (QWidget* owner = ownerOf(window)) owner->activateWindow();
    return false;
  }
};

}  // namespace

void watchOwnedWindows(QObject* parent) { QApplication::instance()->installEventFilter(new OwnedWindowWatcher(parent)); }

}  // namespace Platform::Ui
