#include "platform/ui/synthetic_input.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <functional>
#include <memory>

#include "platform/ui/key_codes.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui::Synthetic {

namespace {

Qt::KeyboardModifiers qtModifiers(std::uint32_t modifiers) {
  Qt::KeyboardModifiers result;
  if ((modifiers & Ctrl) != 0) result |= Qt::ControlModifier;
  if ((modifiers & Shift) != 0) result |= Qt::ShiftModifier;
  if ((modifiers & Alt) != 0) result |= Qt::AltModifier;
  return result;
}

// The widget position of a client point.
QPointF local(HWND window, std::int32_t x, std::int32_t y) {
  const qreal scale = ratio(window->widget);
  return QPointF(x / scale, y / scale + menuBarHeight(window));
}

QPointF global(HWND window, const QPointF& position) { return window->widget->mapToGlobal(position); }

Qt::MouseButton button(UINT message) {
  return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ? Qt::RightButton : Qt::LeftButton;
}

void send(HWND window, QEvent& event) {
  if (isWindow(window)) QApplication::sendEvent(window->widget, &event);
}

std::unique_ptr<QMimeData>& dragData() {
  static std::unique_ptr<QMimeData> data;
  return data;
}

bool accepted(const QDropEvent& event) { return event.isAccepted() && event.dropAction() == Qt::CopyAction; }

}  // namespace

void mouseMove(HWND window, std::int32_t x, std::int32_t y, std::uint32_t modifiers, bool leftHeld) {
  if (!isWindow(window)) return;
  const QPointF at = local(window, x, y);
  const Qt::MouseButtons held = leftHeld ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent event(QEvent::MouseMove, at, global(window, at), Qt::NoButton, held, qtModifiers(modifiers));
  send(window, event);
}

void mousePress(HWND window, UINT message, std::int32_t x, std::int32_t y, std::uint32_t modifiers) {
  if (!isWindow(window)) return;
  const QPointF at = local(window, x, y);
  QMouseEvent event(QEvent::MouseButtonPress, at, global(window, at), button(message), button(message),
                    qtModifiers(modifiers));
  send(window, event);
}

void mouseRelease(HWND window, UINT message, std::int32_t x, std::int32_t y, std::uint32_t modifiers) {
  if (!isWindow(window)) return;
  const QPointF at = local(window, x, y);
  QMouseEvent event(QEvent::MouseButtonRelease, at, global(window, at), button(message), Qt::NoButton,
                    qtModifiers(modifiers));
  send(window, event);
}

void wheel(HWND window, std::int32_t x, std::int32_t y, std::int32_t delta, std::uint32_t modifiers) {
  if (!isWindow(window)) return;
  const QPointF at = local(window, x, y);
  QWheelEvent event(at, global(window, at), QPoint(), QPoint(0, delta), Qt::NoButton, qtModifiers(modifiers),
                    Qt::NoScrollPhase, false);
  send(window, event);
}

void leave(HWND window) {
  QEvent event(QEvent::Leave);
  send(window, event);
}

void keyPress(HWND window, std::uint32_t virtualKey, const std::u16string& text, std::uint32_t modifiers,
              bool autoRepeat) {
  bool keypad = false;
  const int key = qtKeyFromVirtualKey(virtualKey, &keypad);
  Qt::KeyboardModifiers qt = qtModifiers(modifiers);
  if (keypad) qt |= Qt::KeypadModifier;
  QKeyEvent event(QEvent::KeyPress, key, qt, QString::fromStdU16String(text), autoRepeat);
  send(window, event);
}

void keyRelease(HWND window, std::uint32_t virtualKey, std::uint32_t modifiers) {
  bool keypad = false;
  const int key = qtKeyFromVirtualKey(virtualKey, &keypad);
  Qt::KeyboardModifiers qt = qtModifiers(modifiers);
  if (keypad) qt |= Qt::KeypadModifier;
  QKeyEvent event(QEvent::KeyRelease, key, qt);
  send(window, event);
}

void flushInput() { flushKeyMessages(); }

void imeEvent(HWND window, const std::u16string& preedit, const std::u16string& commit) {
  QInputMethodEvent event(QString::fromStdU16String(preedit), {});
  if (!commit.empty()) event.setCommitString(QString::fromStdU16String(commit));
  send(window, event);
}

bool dragEnter(HWND window, const std::vector<std::wstring>& files, std::int32_t x, std::int32_t y) {
  if (!isWindow(window)) return false;
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const std::wstring& file : files) urls.push_back(fileUrl(file));
  data->setUrls(urls);
  dragData() = std::move(data);
  QDragEnterEvent event(local(window, x, y).toPoint(), Qt::CopyAction | Qt::MoveAction, dragData().get(),
                        Qt::LeftButton, Qt::NoModifier);
  send(window, event);
  return accepted(event);
}

bool dragTextEnter(HWND window, const std::wstring& text, std::int32_t x, std::int32_t y) {
  if (!isWindow(window)) return false;
  auto data = std::make_unique<QMimeData>();
  data->setText(QString::fromStdWString(text));
  dragData() = std::move(data);
  QDragEnterEvent event(local(window, x, y).toPoint(), Qt::CopyAction | Qt::MoveAction, dragData().get(),
                        Qt::LeftButton, Qt::NoModifier);
  send(window, event);
  return accepted(event);
}

bool dragMove(HWND window, std::int32_t x, std::int32_t y) {
  if (!isWindow(window) || !dragData()) return false;
  QDragMoveEvent event(local(window, x, y).toPoint(), Qt::CopyAction | Qt::MoveAction, dragData().get(),
                       Qt::LeftButton, Qt::NoModifier);
  send(window, event);
  return accepted(event);
}

void dragLeave(HWND window) {
  QDragLeaveEvent event;
  send(window, event);
  dragData().reset();
}

bool drop(HWND window, std::int32_t x, std::int32_t y) {
  if (!isWindow(window) || !dragData()) return false;
  QDropEvent event(local(window, x, y), Qt::CopyAction | Qt::MoveAction, dragData().get(), Qt::NoButton,
                   Qt::NoModifier);
  send(window, event);
  dragData().reset();
  return accepted(event);
}

bool openMenuBarMenu(HWND window, int position) {
  if (!isWindow(window) || window->menuBar == nullptr) return false;
  const QList<QAction*> actions = window->menuBar->actions();
  if (position < 0 || position >= actions.size() || actions[position]->menu() == nullptr) return false;
  window->menuBar->setActiveAction(actions[position]);
  return actions[position]->menu()->isVisible();
}

namespace {

using Match = std::function<bool(const QAction*)>;

// The actions from the menu down to the item that matches.
bool pathTo(QMenu* menu, const Match& match, QList<QAction*>& path) {
  for (QAction* action : menu->actions()) {
    path.push_back(action);
    if (QMenu* sub = action->menu()) {
      if (pathTo(sub, match, path)) return true;
    } else if (!action->isSeparator() && match(action)) {
      return true;
    }
    path.pop_back();
  }
  return false;
}

bool choose(const Match& match) {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // The outermost open menu that holds the item: a sub-menu may be open.
  for (QMenu* up = menu; up != nullptr; up = qobject_cast<QMenu*>(up->parentWidget())) {
    QList<QAction*> probe;
    if (pathTo(up, match, probe)) menu = up;
  }
  // One level at a time: an opening sub-menu may fill itself anew.
  while (menu != nullptr) {
    QList<QAction*> path;
    if (!pathTo(menu, match, path)) return false;
    menu->setActiveAction(path.front());
    if (path.size() == 1) break;
    menu = path.front()->menu();
  }
  if (menu == nullptr) return false;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(menu, &enter);
  return true;
}

}  // namespace

bool chooseMenuItem(UINT id) {
  return choose([id](const QAction* action) { return action->data().toUInt() == id; });
}

bool chooseMenuItemText(const std::wstring& text) {
  const QString wanted = QString::fromStdWString(text);
  return choose([&wanted](const QAction* action) { return action->text().section(u'\t', 0, 0) == wanted; });
}

bool isMenuOpen() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }

}  // namespace Platform::Ui::Synthetic
