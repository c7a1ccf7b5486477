#include "platform/ui/drag_drop.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/os/codepage.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/synthetic_input.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

// The files of a drag from the desktop: local file URLs.
class MimeDataObject final : public DataObject {
 public:
  explicit MimeDataObject(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return;
    for (const QUrl& url : mime->urls())
      if (url.isLocalFile()) files_.push_back(filePath(url));
  }
  HRESULT queryGetData(std::uint32_t format) const override {
    return format == CF_HDROP && !files_.empty() ? S_OK : DV_E_FORMATETC;
  }
  HRESULT getFiles(std::vector<std::wstring>* files) const override {
    if (files_.empty()) return DV_E_FORMATETC;
    if (files == nullptr) return E_POINTER;
    *files = files_;
    return S_OK;
  }

 private:
  std::vector<std::wstring> files_;
};

DWORD keysOf(const QDropEvent* event) { return static_cast<DWORD>(mouseKeys(event->buttons(), event->modifiers())); }

POINT screenOf(const WindowWidget* widget, const QPointF& position) {
  const LPARAM packed = widget->screenPoint(widget->mapToGlobal(position));
  return {getXLParam(packed), getYLParam(packed)};
}

DWORD allowed(Qt::DropActions actions) {
  DWORD effect = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) effect |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) effect |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) effect |= DROPEFFECT_LINK;
  return effect;
}

// The target's answer as Qt's: a copy, or no drop here.
void answer(QDropEvent* event, DWORD effect) {
  if ((effect & DROPEFFECT_COPY) != 0) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
  }
}

Qt::DropActions actionsOf(DWORD effects) {
  Qt::DropActions actions;
  if ((effects & DROPEFFECT_COPY) != 0) actions |= Qt::CopyAction;
  if ((effects & DROPEFFECT_MOVE) != 0) actions |= Qt::MoveAction;
  if ((effects & DROPEFFECT_LINK) != 0) actions |= Qt::LinkAction;
  return actions;
}

DWORD effectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

// The script's drop: entered and dropped at its point, as a user would.
HRESULT scriptedDrag(const std::vector<std::wstring>& files, DWORD* effect) {
  DialogScript& script = dialogScript();
  script.drags.push_back(files);
  std::optional<DragDropAnswer> answer;
  if (!script.dragAnswers.empty()) {
    answer = script.dragAnswers.front();
    script.dragAnswers.pop_front();
  }
  *effect = DROPEFFECT_NONE;
  if (!answer || !isWindow(answer->window)) return DRAGDROP_S_CANCEL;
  Synthetic::dragEnter(answer->window, files, answer->point.x, answer->point.y);
  if (Synthetic::drop(answer->window, answer->point.x, answer->point.y)) *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}

}  // namespace

QUrl fileUrl(const std::wstring& path) {
  const std::string bytes = pathToBytes(path);
  const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
  return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

std::wstring filePath(const QUrl& url) {
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return pathFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

HRESULT doDragDrop(HWND source, const std::vector<std::wstring>& files, DWORD allowedEffects, DWORD* effect) {
  if (effect == nullptr) return E_POINTER;
  *effect = DROPEFFECT_NONE;
  if (files.empty() || actionsOf(allowedEffects) == Qt::DropActions()) return E_INVALIDARG;
  // The drag takes the mouse: a window that held it hears that it lost it,
  // so that its press no longer claims the drops over it.
  yieldCaptureToModal();
  if (isDialogTestMode()) return scriptedDrag(files, effect);
  auto* mime = new QMimeData();
  QList<QUrl> urls;
  for (const std::wstring& file : files) urls.push_back(fileUrl(file));
  mime->setUrls(urls);
  QDrag drag(isWindow(source) ? static_cast<QObject*>(source->widget) : QCoreApplication::instance());
  drag.setMimeData(mime);
  Qt::DropAction done = Qt::IgnoreAction;
  {
    const UiThread::ModalLoop loop;
    done = drag.exec(actionsOf(allowedEffects), Qt::CopyAction);
  }
  *effect = effectOf(done);
  return done == Qt::IgnoreAction ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}

HRESULT registerDragDrop(HWND window, std::shared_ptr<DropTarget> target) {
  if (!isWindow(window)) return E_HANDLE;
  if (!target) return E_INVALIDARG;
  if (window->dropTarget) return DRAGDROP_E_ALREADYREGISTERED;
  window->dropTarget = std::move(target);
  window->widget->setAcceptDrops(true);
  return S_OK;
}

HRESULT revokeDragDrop(HWND window) {
  if (!isWindow(window)) return E_HANDLE;
  if (!window->dropTarget) return DRAGDROP_E_NOTREGISTERED;
  window->dropTarget.reset();
  window->widget->setAcceptDrops(false);
  return S_OK;
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* event) {
  flushKeyMessages();
  const std::shared_ptr<DropTarget> target = window_ != nullptr ? window_->dropTarget : nullptr;
  if (!target) return event->ignore();
  const MimeDataObject data(event->mimeData());
  DWORD effect = allowed(event->possibleActions());
  const HRESULT hr = target->dragEnter(data, keysOf(event),
                                       screenOf(this, event->position()), &effect);
  if (hr != S_OK) return event->ignore();
  // Entered: the moves that follow are asked even while they show no drop.
  event->setDropAction((effect & DROPEFFECT_COPY) != 0 ? Qt::CopyAction : Qt::IgnoreAction);
  event->accept();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* event) {
  const std::shared_ptr<DropTarget> target = window_ != nullptr ? window_->dropTarget : nullptr;
  if (!target) return event->ignore();
  DWORD effect = allowed(event->possibleActions());
  target->dragOver(keysOf(event), screenOf(this, event->position()), &effect);
  answer(event, effect);
}

void WindowWidget::dragLeaveEvent(QDragLeaveEvent*) {
  if (window_ != nullptr && window_->dropTarget) window_->dropTarget->dragLeave();
}

void WindowWidget::dropEvent(QDropEvent* event) {
  const std::shared_ptr<DropTarget> target = window_ != nullptr ? window_->dropTarget : nullptr;
  if (!target) return event->ignore();
  const MimeDataObject data(event->mimeData());
  DWORD effect = allowed(event->possibleActions());
  target->drop(data, keysOf(event), screenOf(this, event->position()), &effect);
  answer(event, effect);
}

}  // namespace Platform::Ui
