#include "platform/ui/list_box.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/os/error.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/synthetic_input.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

// Hands the list's input to the hook first.
class HookFilter final : public QObject {
 public:
  explicit HookFilter(HLISTBOX list) : list_(list) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HLISTBOX list_;
};

}  // namespace

struct ListBoxWindow {
  QListWidget* widget = nullptr;
  ListBoxHook hook = nullptr;
  HookFilter* filter = nullptr;
};

namespace {

LPARAM clientOf(const ListBoxWindow* list, const QPointF& viewportPosition) {
  const qreal scale = ratio(list->widget);
  const QPoint inList = list->widget->viewport()->mapTo(list->widget, viewportPosition.toPoint());
  return makeLParam(device(inList.x(), scale), device(inList.y(), scale));
}

bool HookFilter::eventFilter(QObject*, QEvent* event) {
  ListBoxWindow* list = list_;
  if (list->hook == nullptr) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const std::uint32_t code = virtualKeyFromQt(key->key(), (key->modifiers() & Qt::KeypadModifier) != 0);
      return code != 0 && list->hook(list, WM_KEYDOWN, code, 1);
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      return list->hook(list, WM_MOUSEMOVE, 0, clientOf(list, mouse->position()));
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      const WPARAM keys = MK_LBUTTON | ((mouse->modifiers() & Qt::ControlModifier) != 0 ? MK_CONTROL : 0);
      return list->hook(list, WM_LBUTTONDOWN, keys, clientOf(list, mouse->position()));
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const WPARAM delta = static_cast<WPARAM>(static_cast<std::uint16_t>(wheel->angleDelta().y())) << 16;
      return list->hook(list, WM_MOUSEWHEEL, delta, 0);
    }
    case QEvent::Hide: list->hook(list, WM_KILLFOCUS, 0, 0); return false;
    default: return false;
  }
}

}  // namespace

HLISTBOX createListBox(HWND, ListBoxHook hook) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    setLastError(ERROR_NOT_READY);
    return nullptr;
  }
  auto* list = new ListBoxWindow();
  list->hook = hook;
  // A pop-up: it closes when the user clicks outside it.
  list->widget = new QListWidget(nullptr);
  list->widget->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  list->widget->setFrameStyle(QFrame::Box | QFrame::Plain);
  list->widget->setLineWidth(1);
  list->widget->setMouseTracking(true);
  list->widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->widget->setUniformItemSizes(true);
  list->filter = new HookFilter(list);
  list->filter->setParent(list->widget);
  list->widget->installEventFilter(list->filter);
  list->widget->viewport()->installEventFilter(list->filter);
  return list;
}

void destroyListBox(HLISTBOX list) {
  if (list == nullptr) return;
  list->hook = nullptr;
  delete list->widget;
  delete list;
}

bool listBoxSetFont(HLISTBOX list, const std::wstring& face, std::int32_t height, std::int32_t weight) {
  if (list == nullptr) return false;
  QFont font(QString::fromStdWString(face));
  font.setPixelSize(std::max(1, static_cast<int>(std::abs(height) / ratio(list->widget))));
  font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  list->widget->setFont(font);
  return true;
}

int listBoxAddString(HLISTBOX list, const std::wstring& text) {
  if (list == nullptr) return LB_ERR;
  list->widget->addItem(QString::fromStdWString(text));
  return list->widget->count() - 1;
}

bool listBoxResetContent(HLISTBOX list) {
  if (list == nullptr) return false;
  list->widget->clear();
  return true;
}

int listBoxGetCount(HLISTBOX list) { return list != nullptr ? list->widget->count() : LB_ERR; }

int listBoxGetItemHeight(HLISTBOX list) {
  if (list == nullptr) return LB_ERR;
  const int logicalHeight =
      list->widget->count() > 0 ? list->widget->sizeHintForRow(0) : list->widget->fontMetrics().height();
  return device(logicalHeight, ratio(list->widget));
}

bool listBoxSetCurSel(HLISTBOX list, int index) {
  if (list == nullptr || index >= list->widget->count()) return false;
  if (index < 0) {
    list->widget->setCurrentRow(-1);
    list->widget->clearSelection();
  } else {
    list->widget->setCurrentRow(index);
  }
  return true;
}

int listBoxGetCurSel(HLISTBOX list) { return list != nullptr ? list->widget->currentRow() : LB_ERR; }

bool listBoxSetTopIndex(HLISTBOX list, int index) {
  if (list == nullptr || list->widget->count() == 0) return false;
  index = std::clamp(index, 0, list->widget->count() - 1);
  list->widget->scrollToItem(list->widget->item(index), QAbstractItemView::PositionAtTop);
  return true;
}

int listBoxGetTopIndex(HLISTBOX list) {
  if (list == nullptr) return LB_ERR;
  const QListWidgetItem* top = list->widget->itemAt(QPoint(1, 1));
  return top != nullptr ? list->widget->row(top) : 0;
}

std::wstring listBoxGetText(HLISTBOX list, int index) {
  if (list == nullptr || index < 0 || index >= list->widget->count()) return {};
  return list->widget->item(index)->text().toStdWString();
}

int listBoxItemFromPoint(HLISTBOX list, POINT screen) {
  if (list == nullptr) return LB_ERR;
  const qreal scale = ratio(list->widget);
  const QPoint inViewport = list->widget->viewport()->mapFromGlobal(QPoint(logical(screen.x, scale), logical(screen.y, scale)));
  const QListWidgetItem* item = list->widget->itemAt(inViewport);
  return item != nullptr ? list->widget->row(item) : LB_ERR;
}

bool listBoxSetPosition(HLISTBOX list, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (list == nullptr) return false;
  const qreal scale = ratio(list->widget);
  list->widget->setGeometry(logical(x, scale), logical(y, scale), logical(width, scale), logical(height, scale));
  return true;
}

bool getListBoxRect(HLISTBOX list, RECT* rect) {
  if (list == nullptr || rect == nullptr) return false;
  const qreal scale = ratio(list->widget);
  const QRect g = list->widget->geometry();
  *rect = {device(g.left(), scale), device(g.top(), scale), device(g.left() + g.width(), scale),
           device(g.top() + g.height(), scale)};
  return true;
}

bool listBoxShow(HLISTBOX list, bool show) {
  if (list == nullptr) return false;
  if (show) list->widget->show();
  else list->widget->hide();
  return true;
}

bool isListBoxVisible(HLISTBOX list) { return list != nullptr && list->widget->isVisible(); }

bool listBoxSetFocus(HLISTBOX list) {
  if (list == nullptr) return false;
  list->widget->setFocus(Qt::PopupFocusReason);
  return true;
}

bool listBoxHasScrollBar(HLISTBOX list) {
  return list != nullptr && list->widget->verticalScrollBar()->maximum() > 0;
}

namespace Synthetic {

bool listBoxClickItem(HLISTBOX list, int index, std::uint32_t modifiers) {
  if (list == nullptr || index < 0 || index >= list->widget->count()) return false;
  QWidget* viewport = list->widget->viewport();
  const QPointF at = list->widget->visualItemRect(list->widget->item(index)).center();
  const Qt::KeyboardModifiers qt = (modifiers & Ctrl) != 0 ? Qt::ControlModifier : Qt::NoModifier;
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, qt);
  QApplication::sendEvent(viewport, &move);
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, qt);
  QApplication::sendEvent(viewport, &press);
  return true;
}

bool listBoxHoverItem(HLISTBOX list, int index) {
  if (list == nullptr || index < 0 || index >= list->widget->count()) return false;
  QWidget* viewport = list->widget->viewport();
  const QPointF at = list->widget->visualItemRect(list->widget->item(index)).center();
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  return true;
}

void listBoxWheel(HLISTBOX list, std::int32_t delta) {
  if (list == nullptr) return;
  QWidget* viewport = list->widget->viewport();
  const QPointF at(2, 2);
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
}

void listBoxKey(HLISTBOX list, std::uint32_t virtualKey) {
  if (list == nullptr) return;
  bool keypad = false;
  QKeyEvent key(QEvent::KeyPress, qtKeyFromVirtualKey(virtualKey, &keypad), Qt::NoModifier);
  QApplication::sendEvent(list->widget, &key);
}

}  // namespace Synthetic

}  // namespace Platform::Ui
