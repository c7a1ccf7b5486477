#pragma once
// The Qt side of a window (internal to the UI layer): the record behind a
// window handle and the widget that shows it, shared by the files of the
// layer that turn display events into messages (window.cpp, input.cpp,
// menu.cpp, drag_drop.cpp).
//
// The widget's top strip holds the window's menu bar when it has one; the
// client area lies below it, so the outer widget is as much taller than the
// client area as the bar is high.
#include <QMouseEvent>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d2d/d2d.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

class QMenuBar;
class QUrl;
class QTimer;

namespace Platform::Ui {

class DropTarget;
class WindowWidget;
struct Menu;

// The Qt shape of a system cursor id (0: none).
Qt::CursorShape cursorShape(std::uint32_t id);

struct Window {
  WindowClass windowClass;
  WindowWidget* widget = nullptr;
  std::intptr_t userData = 0;
  std::shared_ptr<D2d::Bitmap> surface;
  bool invalid = false;
  bool paintQueued = false;
  bool shown = false;
  bool enabled = true;
  // Set while setWindowPos moves the window: it reports once, itself.
  bool placing = false;
  std::uint32_t cursor = IDC_ARROW;
  POINT minTrack;
  // The placement last reported to the procedure (client size).
  WINDOWPOS reported;
  Qt::WindowStates reportedState = Qt::WindowNoState;

  // The menu bar attached with setMenu, and its widget.
  Menu* menu = nullptr;
  QMenuBar* menuBar = nullptr;

  // Input method.
  bool imeAssociated = true;
  bool composing = false;
  POINT imeCurrent;
  RECT imeArea;
  LOGFONTW imeFont;
  bool imeFontSet = false;
  std::u16string imeResult;

  // Hover and leave tracking.
  bool trackHover = false;
  bool trackLeave = false;
  std::uint32_t hoverTime = kMouseHoverTime;
  QTimer* hoverTimer = nullptr;  // a child of the widget

  std::shared_ptr<DropTarget> dropTarget;

  // A pop-up took the display's focus or activation; it comes back unseen.
  bool heldByPopup = false;
};

// Hands a display event to the procedure; a procedure's exception goes to
// the running API call or ends the loop (message_loop.h).
LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

qreal ratio(const QWidget* widget);
std::int32_t device(qreal logical, qreal scale);
int logical(std::int32_t value, qreal scale);
// MK_ flags of the buttons and modifiers of an event.
WPARAM mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// The menu bar's height in logical pixels (0 without one).
int menuBarHeight(const Window* window);
// A local file's URL from its path, and the path of such a URL
// (drag_drop.cpp): the path travels as its bytes, percent-encoded, so a
// name that is not UTF-8 arrives as it is.
QUrl fileUrl(const std::wstring& path);
std::wstring filePath(const QUrl& url);

// Input state kept by input.cpp.
void noteModifiers(Qt::KeyboardModifiers modifiers);
void noteCursor(const QPointF& globalLogical, const QWidget* widget);
void noteKey(std::uint32_t virtualKey, bool down);
// Queues the messages of one key event and has the queue served.
void queueKeyMessages(HWND window, Qt::KeyboardModifiers modifiers, UINT keyMessage, WPARAM code, LPARAM flags,
                      UINT charMessage, const std::u16string& text);
// Delivers every queued key message now (before other input).
void flushKeyMessages();
// Forgets the queued messages and input state of a window that goes.
void forgetWindowInput(HWND window);
// The application ends: the keys held, the cursor and the messages queued
// were its own, and the next one starts without them.
void forgetInput();
// The mouse rests or moves: hover tracking restarts its time.
void restartHoverTimer(HWND window);
// The window goes: its menu bar no longer refers to it (menu.cpp).
void detachMenu(HWND window);

class WindowWidget final : public QWidget {
 public:
  explicit WindowWidget(HWND window);

  // Cleared when the window is destroyed; the widget may outlive it while
  // one of its handlers runs.
  HWND window_;
  int handlers_ = 0;
  bool deleteQueued_ = false;

  // Client pixels of a widget position.
  LPARAM clientPoint(const QPointF& position) const;
  // Screen pixels of a global position.
  LPARAM screenPoint(const QPointF& global) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Input first serves the queued keys and notes the input state.
  void beforeMouse(const QSinglePointEvent* event);
  void press(QMouseEvent* event);
  void key(QKeyEvent* event, bool down);
};

}  // namespace Platform::Ui
