#include "platform/ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "platform/d2d/d2d_impl.h"
#include "platform/os/resource.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

std::map<std::wstring, WindowClass>& classes() {
  static std::map<std::wstring, WindowClass> table;
  return table;
}
std::set<HWND>& windows() {
  static std::set<HWND> live;
  return live;
}
HWND g_capture = nullptr;

// A call of this layer that may make the display report events: a
// procedure's exception is kept and thrown from the call, not through Qt.
struct ApiCall {
  ApiCall() : previous(current) { current = this; }
  ~ApiCall() { current = previous; }
  void finish() {
    if (error) std::rethrow_exception(error);
  }
  static inline thread_local ApiCall* current = nullptr;
  ApiCall* previous;
  std::exception_ptr error;
};


void queuePaint(HWND window);
void reportPlacement(HWND window);

// A pop-up is open, or the display has just activated one (it may report
// that after the pop-up closed).
bool popupTookOver() {
  if (QApplication::activePopupWidget() != nullptr) return true;
  const QWidget* active = QApplication::activeWindow();
  return active != nullptr && (active->windowFlags() & Qt::Popup) == Qt::Popup;
}

UINT buttonMessage(Qt::MouseButton button, bool down) {
  switch (button) {
    case Qt::LeftButton: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
  }
}

}  // namespace

Qt::CursorShape cursorShape(std::uint32_t id) {
  switch (id) {
    case 0: return Qt::BlankCursor;
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_APPSTARTING: return Qt::BusyCursor;
    // The two scroll cursors: a line that can be pushed past.
    case 0x7F8C: return Qt::SplitVCursor;
    case 0x7F8D: return Qt::SplitHCursor;
    default: return Qt::ArrowCursor;
  }
}

LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!isWindow(window)) return 0;
  const WNDPROC procedure = window->windowClass.procedure;
  LRESULT result = 0;
  if (ApiCall* call = ApiCall::current) {
    if (call->error) return 0;
    try {
      result = procedure(window, message, wParam, lParam);
    } catch (...) {
      call->error = std::current_exception();
    }
  } else {
    runHandler([&] { result = procedure(window, message, wParam, lParam); });
  }
  return result;
}

WPARAM mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

qreal ratio(const QWidget* widget) { return widget->devicePixelRatioF(); }
std::int32_t device(qreal logical, qreal scale) { return static_cast<std::int32_t>(std::lround(logical * scale)); }
int logical(std::int32_t value, qreal scale) { return static_cast<int>(std::lround(value / scale)); }

int menuBarHeight(const Window* window) {
  return window != nullptr && window->menuBar != nullptr && !window->menuBar->isHidden() ? window->menuBar->height() : 0;
}

WindowWidget::WindowWidget(HWND window) : window_(window) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
}

LPARAM WindowWidget::clientPoint(const QPointF& position) const {
  const qreal scale = ratio(this);
  return makeLParam(device(position.x(), scale), device(position.y() - menuBarHeight(window_), scale));
}

LPARAM WindowWidget::screenPoint(const QPointF& global) const {
  const qreal scale = ratio(this);
  return makeLParam(device(global.x(), scale), device(global.y(), scale));
}

bool WindowWidget::event(QEvent* event) {
  if (event->type() == QEvent::DeferredDelete) return QWidget::event(event);
  ++handlers_;
  const bool result = QWidget::event(event);
  if (--handlers_ == 0 && window_ == nullptr && !deleteQueued_) {
    // Destroyed while one of its handlers ran.
    deleteQueued_ = true;
    deleteLater();
  }
  return result;
}

void WindowWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int top = menuBarHeight(window_);
  const QImage* image = window_ != nullptr && window_->surface ? &window_->surface->impl->image : nullptr;
  if (image == nullptr || image->isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  QImage shown = *image;
  shown.setDevicePixelRatio(ratio(this));
  painter.drawImage(QPoint(0, top), shown);
  const QRectF covered(QPointF(0, top), shown.deviceIndependentSize());
  if (covered.width() < width())
    painter.fillRect(QRectF(covered.right(), top, width() - covered.width(), height()), Qt::black);
  if (covered.bottom() < height()) painter.fillRect(QRectF(0, covered.bottom(), width(), height() - covered.bottom()), Qt::black);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The procedure decides; a window that closes destroys itself.
  event->ignore();
  deliver(window_, WM_CLOSE, 0, 0);
}

void WindowWidget::resizeEvent(QResizeEvent*) {
  if (window_ != nullptr && window_->menuBar != nullptr)
    window_->menuBar->setGeometry(0, 0, width(), window_->menuBar->sizeHint().height());
  reportPlacement(window_);
}

void WindowWidget::moveEvent(QMoveEvent*) { reportPlacement(window_); }

void WindowWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) reportPlacement(window_);
  if (event->type() == QEvent::ActivationChange && window_ != nullptr) {
    const bool active = isActiveWindow();
    if (!active && popupTookOver()) window_->heldByPopup = true;
    if (!window_->heldByPopup) deliver(window_, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  }
  QWidget::changeEvent(event);
}

// An open menu or pop-up list leaves the window active and focused, as on
// the desktop: what the display reports from the moment a pop-up takes
// over until the window has the focus back is not passed on.
void WindowWidget::focusInEvent(QFocusEvent* event) {
  if (window_ == nullptr) return;
  const bool returning = window_->heldByPopup;
  window_->heldByPopup = false;
  if (!returning && event->reason() != Qt::PopupFocusReason) deliver(window_, WM_SETFOCUS, 0, 0);
}

void WindowWidget::focusOutEvent(QFocusEvent* event) {
  if (window_ == nullptr) return;
  if (event->reason() == Qt::PopupFocusReason || popupTookOver()) window_->heldByPopup = true;
  if (!window_->heldByPopup) deliver(window_, WM_KILLFOCUS, 0, 0);
}

void WindowWidget::beforeMouse(const QSinglePointEvent* event) {
  flushKeyMessages();
  noteModifiers(event->modifiers());
  noteCursor(event->globalPosition(), this);
}

void WindowWidget::mousePressEvent(QMouseEvent* event) { press(event); }
void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) { press(event); }

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  beforeMouse(event);
  const UINT message = buttonMessage(event->button(), false);
  if (window_ == nullptr || message == 0) return;
  deliver(window_, message, mouseKeys(event->buttons(), event->modifiers()), clientPoint(event->position()));
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
  beforeMouse(event);
  if (window_ == nullptr) return;
  restartHoverTimer(window_);
  deliver(window_, WM_MOUSEMOVE, mouseKeys(event->buttons(), event->modifiers()), clientPoint(event->position()));
}

void WindowWidget::wheelEvent(QWheelEvent* event) {
  beforeMouse(event);
  const QPoint delta = event->angleDelta();
  const bool horizontal = delta.y() == 0 && delta.x() != 0;
  const std::int32_t amount = horizontal ? delta.x() : delta.y();
  const WPARAM keys = mouseKeys(event->buttons(), event->modifiers()) |
                      (static_cast<WPARAM>(static_cast<std::uint16_t>(amount)) << 16);
  deliver(window_, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, keys, screenPoint(event->globalPosition()));
}

void WindowWidget::leaveEvent(QEvent*) {
  if (window_ == nullptr) return;
  window_->trackHover = false;
  window_->trackLeave = false;
  deliver(window_, WM_MOUSELEAVE, 0, 0);
}

void WindowWidget::keyPressEvent(QKeyEvent* event) { key(event, true); }
void WindowWidget::keyReleaseEvent(QKeyEvent* event) { key(event, false); }

void WindowWidget::press(QMouseEvent* event) {
  beforeMouse(event);
  const UINT message = buttonMessage(event->button(), true);
  if (window_ == nullptr || message == 0) return;
  if (!isActiveWindow()) {
    const LRESULT answer = deliver(window_, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window_),
                                   static_cast<LPARAM>(message) << 16 | 1);
    activateWindow();
    if (answer == MA_ACTIVATEANDEAT) return;
  }
  deliver(window_, message, mouseKeys(event->buttons(), event->modifiers()), clientPoint(event->position()));
}

void WindowWidget::key(QKeyEvent* event, bool down) {
  if (window_ == nullptr) return;
  const bool alt = (event->modifiers() & Qt::AltModifier) != 0 || event->key() == Qt::Key_Alt;
  const std::uint32_t code = virtualKeyFromQt(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
  // Bit 30: the key was down before (a repeat, or any release); bit 31: released.
  LPARAM flags = 1;
  if (event->isAutoRepeat() || !down) flags |= LPARAM{1} << 30;
  if (!down) flags |= static_cast<LPARAM>(std::uint32_t{1} << 31);
  const UINT keyMessage = code == 0 ? 0 : down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // Delete types no character on the desktop the program was made for.
  const std::u16string text = down && code != VK_DELETE ? event->text().toStdU16String() : std::u16string();
  queueKeyMessages(window_, event->modifiers(), keyMessage, code, flags, alt ? WM_SYSCHAR : WM_CHAR, text);
}

namespace {

QWidget* widgetOf(HWND window) { return window->widget; }

// Reports the placement when it differs from the last report.
void reportPlacement(HWND window) {
  if (!isWindow(window) || window->placing) return;
  const QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  const Qt::WindowStates state = widget->windowState();
  const D2d::SizeU client = windowClientSize(window);
  WINDOWPOS now{window, device(widget->x(), scale), device(widget->y(), scale), static_cast<std::int32_t>(client.width),
                static_cast<std::int32_t>(client.height), 0};
  const WINDOWPOS& last = window->reported;
  if (now.x == last.x && now.y == last.y) now.flags |= SWP_NOMOVE;
  if (now.cx == last.cx && now.cy == last.cy) now.flags |= SWP_NOSIZE;
  if ((now.flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE) && state == window->reportedState) return;
  if (now.cx > last.cx || now.cy > last.cy) {
    window->invalid = true;
    queuePaint(window);
  }
  window->reported = now;
  window->reportedState = state;
  deliver(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&now));
}

void queuePaint(HWND window) {
  if (window->paintQueued || !window->shown) return;
  window->paintQueued = true;
  UiThread::post([window] {
    if (!isWindow(window)) return;
    window->paintQueued = false;
    if (window->invalid && window->shown) deliver(window, WM_PAINT, 0, 0);
  });
}

}  // namespace

bool registerClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || windowClass.procedure == nullptr) {
    setLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!classes().emplace(windowClass.name, windowClass).second) {
    setLastError(ERROR_CLASS_ALREADY_EXISTS);
    return false;
  }
  return true;
}

bool unregisterClass(const std::wstring& name) {
  if (classes().erase(name) == 0) {
    setLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return false;
  }
  return true;
}

HWND createWindow(const std::wstring& className, const std::wstring& title, UINT, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height) {
  const auto found = classes().find(className);
  if (found == classes().end()) {
    setLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr || !UiThread::isCurrent()) {
    setLastError(ERROR_NOT_READY);
    return nullptr;
  }
  ApiCall call;
  auto* window = new Window();
  window->windowClass = found->second;
  window->widget = new WindowWidget(window);
  windows().insert(window);
  QWidget* widget = widgetOf(window);
  widget->setWindowTitle(QString::fromStdWString(title));
  Resource::Block icon;
  if (window->windowClass.icon != 0 && Resource::find(L"PNG", window->windowClass.icon, &icon)) {
    QPixmap pixmap;
    if (pixmap.loadFromData(static_cast<const uchar*>(icon.data), static_cast<uint>(icon.size))) widget->setWindowIcon(pixmap);
  }
  window->hoverTimer = new QTimer(widget);
  window->hoverTimer->setSingleShot(true);
  QObject::connect(window->hoverTimer, &QTimer::timeout, widget, [window] {
    if (!isWindow(window) || !window->trackHover) return;
    window->trackHover = false;
    POINT point;
    getCursorPos(&point);
    screenToClient(window, &point);
    deliver(window, WM_MOUSEHOVER, 0, makeLParam(point.x, point.y));
  });
  const qreal scale = ratio(widget);
  widget->move(logical(x, scale), logical(y, scale));
  widget->resize(std::max(1, logical(width, scale)), std::max(1, logical(height, scale)));
  window->reported = {window, x, y, width, height, 0};
  deliver(window, WM_CREATE, 0, 0);
  call.finish();
  return window;
}

bool destroyWindow(HWND window) {
  if (!isWindow(window)) {
    setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  ApiCall call;
  if (g_capture == window) g_capture = nullptr;
  deliver(window, WM_DESTROY, 0, 0);
  windows().erase(window);
  forgetWindowInput(window);
  detachMenu(window);
  WindowWidget* widget = window->widget;
  widget->window_ = nullptr;
  widget->hide();
  if (widget->handlers_ == 0) delete widget;
  delete window;
  call.finish();
  return true;
}

bool isWindow(HWND window) { return window != nullptr && windows().count(window) != 0; }

void destroyAllWindows() {
  while (!windows().empty()) destroyWindow(*windows().begin());
}

LRESULT defWindowProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (!isWindow(window)) return 0;
  switch (message) {
    case WM_CLOSE:
      destroyWindow(window);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS position = *reinterpret_cast<const WINDOWPOS*>(lParam);
      if ((position.flags & SWP_NOSIZE) == 0) {
        const WPARAM kind = isIconic(window) ? SIZE_MINIMIZED : isZoomed(window) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // The reported size is the client area's.
        sendMessage(window, WM_SIZE, kind, makeLParam(position.cx, position.cy));
      }
      if (isWindow(window) && (position.flags & SWP_NOMOVE) == 0)
        sendMessage(window, WM_MOVE, 0, makeLParam(position.x, position.y));
      return 0;
    }
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_RBUTTONUP: {
      // A right release that nobody took asks for a context menu.
      POINT point{getXLParam(lParam), getYLParam(lParam)};
      clientToScreen(window, &point);
      sendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), makeLParam(point.x, point.y));
      return 0;
    }
    default: return 0;
  }
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!isWindow(window)) {
    setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->windowClass.procedure(window, message, wParam, lParam);
}

bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiThread::post([window, message, wParam, lParam] {
    if (isWindow(window)) deliver(window, message, wParam, lParam);
  });
}

void setUserData(HWND window, std::intptr_t value) {
  if (isWindow(window)) window->userData = value;
}

std::intptr_t getUserData(HWND window) { return isWindow(window) ? window->userData : 0; }

bool showWindow(HWND window, int command) {
  if (!isWindow(window)) return false;
  ApiCall call;
  const bool wasVisible = window->shown;
  MINMAXINFO info;
  sendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  if (!isWindow(window)) {
    call.finish();
    return wasVisible;
  }
  window->minTrack = info.minTrackSize;
  QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  widget->setMinimumSize(std::max(0, logical(info.minTrackSize.x, scale)), std::max(0, logical(info.minTrackSize.y, scale)));
  switch (command) {
    case SW_HIDE: widget->hide(); break;
    case SW_MAXIMIZE: widget->showMaximized(); break;
    case SW_MINIMIZE: widget->showMinimized(); break;
    case SW_RESTORE: widget->showNormal(); break;
    default: widget->show(); break;
  }
  if (isWindow(window)) {
    window->shown = command != SW_HIDE;
    if (window->shown) {
      widget->activateWindow();
      if (!wasVisible) window->invalid = true;
      queuePaint(window);
    }
    reportPlacement(window);
  }
  call.finish();
  return wasVisible;
}

bool updateWindow(HWND window) {
  if (!isWindow(window)) return false;
  if (window->invalid && window->shown) sendMessage(window, WM_PAINT, 0, 0);
  return true;
}

bool invalidateRect(HWND window) {
  if (!isWindow(window)) return false;
  window->invalid = true;
  queuePaint(window);
  return true;
}

bool validateRect(HWND window) {
  if (!isWindow(window)) return false;
  window->invalid = false;
  return true;
}

bool getClientRect(HWND window, RECT* rect) {
  if (!isWindow(window) || rect == nullptr) {
    setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const D2d::SizeU size = windowClientSize(window);
  *rect = {0, 0, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)};
  return true;
}

D2d::SizeU windowClientSize(HWND window) {
  if (!isWindow(window)) return {};
  const QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  return {static_cast<std::uint32_t>(std::max(0, device(widget->width(), scale))),
          static_cast<std::uint32_t>(std::max(0, device(widget->height() - menuBarHeight(window), scale)))};
}

bool clientToScreen(HWND window, POINT* point) {
  if (!isWindow(window) || point == nullptr) return false;
  const QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  const QPoint origin = widget->mapToGlobal(QPoint(0, menuBarHeight(window)));
  point->x += device(origin.x(), scale);
  point->y += device(origin.y(), scale);
  return true;
}

bool getWorkArea(POINT point, RECT* area) {
  if (area == nullptr || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  // Screens place themselves in logical pixels; the point is in device ones.
  const auto inDevice = [](const QScreen& screen, const QRect& r) {
    const qreal scale = screen.devicePixelRatio();
    return RECT{device(r.left(), scale), device(r.top(), scale), device(r.left() + r.width(), scale),
                device(r.top() + r.height(), scale)};
  };
  const QScreen* found = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const RECT whole = inDevice(*screen, screen->geometry());
    if (point.x >= whole.left && point.x < whole.right && point.y >= whole.top && point.y < whole.bottom) found = screen;
  }
  if (found == nullptr) return false;
  *area = inDevice(*found, found->availableGeometry());
  return true;
}

bool getWindowRect(HWND window, RECT* rect) {
  if (!isWindow(window) || rect == nullptr) return false;
  const QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  const QRect frame = widget->frameGeometry();
  *rect = {device(frame.left(), scale), device(frame.top(), scale), device(frame.left() + frame.width(), scale),
           device(frame.top() + frame.height(), scale)};
  return true;
}

bool screenToClient(HWND window, POINT* point) {
  if (!isWindow(window) || point == nullptr) return false;
  const QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  const QPoint origin = widget->mapToGlobal(QPoint(0, menuBarHeight(window)));
  point->x -= device(origin.x(), scale);
  point->y -= device(origin.y(), scale);
  return true;
}

bool setWindowPos(HWND window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, UINT flags) {
  if (!isWindow(window)) return false;
  ApiCall call;
  QWidget* widget = widgetOf(window);
  const qreal scale = ratio(widget);
  window->placing = true;
  if ((flags & SWP_NOMOVE) == 0) widget->move(logical(x, scale), logical(y, scale));
  if ((flags & SWP_NOSIZE) == 0) {
    width = std::max({width, window->minTrack.x, 1});
    height = std::max({height, window->minTrack.y, 1});
    widget->resize(logical(width, scale), logical(height, scale) + menuBarHeight(window));
  }
  window->placing = false;
  // The display may apply the placement later; the procedure hears of it now.
  WINDOWPOS& last = window->reported;
  WINDOWPOS now = last;
  now.flags = SWP_NOMOVE | SWP_NOSIZE;
  if ((flags & SWP_NOMOVE) == 0 && (x != last.x || y != last.y)) {
    now.x = x;
    now.y = y;
    now.flags &= ~SWP_NOMOVE;
  }
  if ((flags & SWP_NOSIZE) == 0 && (width != last.cx || height != last.cy)) {
    if (width > last.cx || height > last.cy) {
      window->invalid = true;
      queuePaint(window);
    }
    now.cx = width;
    now.cy = height;
    now.flags &= ~SWP_NOSIZE;
  }
  if ((now.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    last = now;
    deliver(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&now));
  }
  call.finish();
  return true;
}

bool isZoomed(HWND window) { return isWindow(window) && widgetOf(window)->isMaximized(); }
bool isIconic(HWND window) { return isWindow(window) && widgetOf(window)->isMinimized(); }
bool isWindowVisible(HWND window) { return isWindow(window) && window->shown; }

bool setWindowText(HWND window, const std::wstring& text) {
  if (!isWindow(window)) return false;
  widgetOf(window)->setWindowTitle(QString::fromStdWString(text));
  return true;
}

std::wstring getWindowText(HWND window) {
  return isWindow(window) ? widgetOf(window)->windowTitle().toStdWString() : std::wstring();
}

HWND getActiveWindow() {
  for (HWND window : windows())
    if (widgetOf(window)->isActiveWindow()) return window;
  return nullptr;
}

HWND getForegroundWindow() { return getActiveWindow(); }

HWND setFocus(HWND window) {
  const HWND previous = getFocus();
  if (isWindow(window)) widgetOf(window)->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND getFocus() {
  for (HWND window : windows())
    if (widgetOf(window)->hasFocus()) return window;
  return nullptr;
}

bool setForegroundWindow(HWND window) {
  if (!isWindow(window)) return false;
  widgetOf(window)->raise();
  widgetOf(window)->activateWindow();
  return true;
}

bool enableWindow(HWND window, bool enable) {
  if (!isWindow(window)) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  widgetOf(window)->setEnabled(enable);
  return wasDisabled;
}

bool isWindowEnabled(HWND window) { return isWindow(window) && window->enabled; }

HWND setCapture(HWND window) {
  const HWND previous = g_capture;
  if (!isWindow(window)) return previous;
  g_capture = window;
  if (previous != nullptr && previous != window && isWindow(previous))
    sendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

bool releaseCapture() {
  const HWND previous = g_capture;
  g_capture = nullptr;
  if (isWindow(previous)) sendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND getCapture() { return isWindow(g_capture) ? g_capture : nullptr; }

void yieldCaptureToModal() {
  if (getCapture() != nullptr) releaseCapture();
}

void setCursor(HWND window, std::uint32_t systemCursor) {
  if (!isWindow(window)) return;
  window->cursor = systemCursor;
  widgetOf(window)->setCursor(cursorShape(systemCursor));
}

std::uint32_t getCursor(HWND window) { return isWindow(window) ? window->cursor : 0; }

void setWindowSurface(HWND window, std::shared_ptr<D2d::Bitmap> surface) {
  if (isWindow(window)) window->surface = std::move(surface);
}

void presentWindow(HWND window, const QRegion& changed) {
  if (!isWindow(window) || !window->shown || changed.isEmpty()) return;
  QWidget* widget = widgetOf(window);
  if (!widget->isVisible()) return;
  // Only what changed goes to the display: a frame of the preview must not
  // repaint the whole window and its menu bar.
  const qreal scale = ratio(widget);
  const int top = menuBarHeight(window);
  QRegion area;
  for (const QRect& r : changed) {
    const QRectF logical(r.x() / scale, r.y() / scale + top, r.width() / scale, r.height() / scale);
    area += logical.toAlignedRect();
  }
  widget->repaint(area);
}

}  // namespace Platform::Ui
