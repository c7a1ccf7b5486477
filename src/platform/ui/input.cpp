#include "platform/ui/input.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <set>

#include "platform/os/ui_thread.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

struct QueuedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  Qt::KeyboardModifiers modifiers;
};

struct InputState {
  std::deque<QueuedMessage> queue;
  bool drainPosted = false;
  std::set<std::uint32_t> keysDown;
  POINT cursor;
};

InputState& state() {
  static InputState input;
  return input;
}

void setKey(std::uint32_t key, bool down) {
  if (down) state().keysDown.insert(key);
  else state().keysDown.erase(key);
}

// Serves the queue one message at a time: a handler may remove queued
// messages or run a nested loop that serves the rest.
void drain() {
  InputState& input = state();
  while (!input.queue.empty()) {
    const QueuedMessage next = input.queue.front();
    input.queue.pop_front();
    noteModifiers(next.modifiers);
    if (next.message == WM_KEYDOWN || next.message == WM_SYSKEYDOWN) noteKey(static_cast<std::uint32_t>(next.wParam), true);
    if (next.message == WM_KEYUP || next.message == WM_SYSKEYUP) noteKey(static_cast<std::uint32_t>(next.wParam), false);
    deliver(next.window, next.message, next.wParam, next.lParam);
  }
}

}  // namespace

void noteModifiers(Qt::KeyboardModifiers modifiers) {
  setKey(VK_CONTROL, (modifiers & Qt::ControlModifier) != 0);
  setKey(VK_SHIFT, (modifiers & Qt::ShiftModifier) != 0);
  setKey(VK_MENU, (modifiers & Qt::AltModifier) != 0);
}

void noteCursor(const QPointF& global, const QWidget* widget) {
  const qreal scale = ratio(widget);
  state().cursor = {device(global.x(), scale), device(global.y(), scale)};
}

void noteKey(std::uint32_t virtualKey, bool down) { setKey(virtualKey, down); }

void queueKeyMessages(HWND window, Qt::KeyboardModifiers modifiers, UINT keyMessage, WPARAM code, LPARAM flags,
                      UINT charMessage, const std::u16string& text) {
  InputState& input = state();
  if (keyMessage != 0) input.queue.push_back({window, keyMessage, code, flags, modifiers});
  for (const char16_t unit : text) input.queue.push_back({window, charMessage, unit, flags, modifiers});
  if (input.drainPosted || input.queue.empty()) return;
  input.drainPosted = true;
  UiThread::post([] {
    state().drainPosted = false;
    drain();
  });
}

void flushKeyMessages() { drain(); }

void forgetWindowInput(HWND window) {
  std::erase_if(state().queue, [window](const QueuedMessage& m) { return m.window == window; });
}

void forgetInput() { state() = InputState{}; }

bool isKeyDown(std::uint32_t virtualKey) { return state().keysDown.count(virtualKey) != 0; }

bool getCursorPos(POINT* point) {
  if (point == nullptr) return false;
  *point = state().cursor;
  return true;
}

bool setCursorPos(std::int32_t x, std::int32_t y) {
  state().cursor = {x, y};
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  QCursor::setPos(logical(x, scale), logical(y, scale));
  // As on the desktop, moving the cursor makes a mouse move where it lands.
  if (QWidget* under = QApplication::widgetAt(logical(x, scale), logical(y, scale))) {
    if (auto* widget = dynamic_cast<WindowWidget*>(under->window()); widget != nullptr && widget->window_ != nullptr) {
      POINT client{x, y};
      screenToClient(widget->window_, &client);
      postMessage(widget->window_, WM_MOUSEMOVE, 0, makeLParam(client.x, client.y));
    }
  }
  return true;
}

std::int32_t getCursorHeight() { return 32; }

bool trackMouseEvent(HWND window, std::uint32_t flags, std::uint32_t hoverTime) {
  if (!Ui::isWindow(window)) return false;
  const bool cancel = (flags & TME_CANCEL) != 0;
  if ((flags & TME_LEAVE) != 0) window->trackLeave = !cancel;
  if ((flags & TME_HOVER) != 0) {
    window->trackHover = !cancel;
    window->hoverTime = hoverTime == HOVER_DEFAULT ? kMouseHoverTime : hoverTime;
    if (cancel) window->hoverTimer->stop();
    else window->hoverTimer->start(static_cast<int>(window->hoverTime));
  }
  return true;
}

void restartHoverTimer(HWND window) {
  if (window->trackHover) window->hoverTimer->start(static_cast<int>(window->hoverTime));
}

bool isMessageQueued(HWND window, UINT message, WPARAM wParam) {
  const bool keyed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  return std::any_of(state().queue.begin(), state().queue.end(), [&](const QueuedMessage& m) {
    return m.window == window && m.message == message && (!keyed || m.wParam == wParam);
  });
}

void removeQueuedMessages(HWND window, UINT message) {
  std::erase_if(state().queue, [&](const QueuedMessage& m) { return m.window == window && m.message == message; });
}

bool immAssociateContext(HWND window, bool associate) {
  if (!Ui::isWindow(window)) return false;
  window->imeAssociated = associate;
  window->widget->setAttribute(Qt::WA_InputMethodEnabled, associate);
  if (!associate) window->composing = false;
  if (window->widget->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
  return true;
}

bool immIsContextAssociated(HWND window) { return Ui::isWindow(window) && window->imeAssociated; }

bool immSetCompositionWindow(HWND window, POINT current, RECT area) {
  if (!Ui::isWindow(window)) return false;
  window->imeCurrent = current;
  window->imeArea = area;
  if (window->widget->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  return true;
}

bool immSetCompositionFont(HWND window, const LOGFONTW& font) {
  if (!Ui::isWindow(window)) return false;
  window->imeFont = font;
  window->imeFontSet = true;
  if (window->widget->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImFont);
  return true;
}

std::u16string immGetResultString(HWND window) { return Ui::isWindow(window) ? window->imeResult : std::u16string(); }

void WindowWidget::inputMethodEvent(QInputMethodEvent* event) {
  flushKeyMessages();
  HWND window = window_;
  if (window == nullptr) return;
  // A detached context composes nothing for the window.
  if (!window->imeAssociated) return event->ignore();
  const bool composes = !event->preeditString().isEmpty() || !event->commitString().isEmpty();
  if (composes && !window->composing) {
    window->composing = true;
    deliver(window, WM_IME_STARTCOMPOSITION, 0, 0);
    // The procedure may have closed the input method: the text is dropped.
    if (!Ui::isWindow(window) || !window->imeAssociated) {
      if (Ui::isWindow(window)) window->composing = false;
      QGuiApplication::inputMethod()->reset();
      return;
    }
  }
  const std::u16string result = event->commitString().toStdU16String();
  if (!result.empty()) {
    window->imeResult = result;
    deliver(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    for (const char16_t unit : result) {
      if (!Ui::isWindow(window)) return;
      deliver(window, WM_IME_CHAR, unit, 1);
    }
  }
  if (Ui::isWindow(window) && window->composing && event->preeditString().isEmpty()) {
    window->composing = false;
    deliver(window, WM_IME_ENDCOMPOSITION, 0, 0);
  }
  event->accept();
}

QVariant WindowWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (window_ == nullptr) return QWidget::inputMethodQuery(query);
  const qreal scale = ratio(this);
  const int top = menuBarHeight(window_);
  switch (query) {
    case Qt::ImEnabled: return window_->imeAssociated;
    case Qt::ImCursorRectangle: {
      const RECT& area = window_->imeArea;
      const int height = std::max(1, logical(area.bottom - window_->imeCurrent.y, scale));
      return QRect(logical(window_->imeCurrent.x, scale), logical(window_->imeCurrent.y, scale) + top, 1, height);
    }
    case Qt::ImFont: {
      if (!window_->imeFontSet) return QWidget::inputMethodQuery(query);
      QFont font(QString::fromWCharArray(window_->imeFont.lfFaceName));
      font.setPixelSize(std::max(1, static_cast<int>(std::abs(window_->imeFont.lfHeight) / scale)));
      return font;
    }
    default: return QWidget::inputMethodQuery(query);
  }
}

bool getScreenPixel(std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const qreal scale = screen->devicePixelRatio();
  const QImage image = screen->grabWindow(0, logical(x, scale), logical(y, scale), 1, 1).toImage();
  if (image.isNull()) return false;
  const QRgb pixel = image.pixel(0, 0);
  rgb[0] = static_cast<std::uint8_t>(qRed(pixel));
  rgb[1] = static_cast<std::uint8_t>(qGreen(pixel));
  rgb[2] = static_cast<std::uint8_t>(qBlue(pixel));
  return true;
}

RECT getVirtualScreenRect() {
  QRect all;
  qreal scale = 1.0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    all = all.united(screen->geometry());
    scale = screen->devicePixelRatio();
  }
  return {device(all.left(), scale), device(all.top(), scale), device(all.left() + all.width(), scale),
          device(all.top() + all.height(), scale)};
}

}  // namespace Platform::Ui
