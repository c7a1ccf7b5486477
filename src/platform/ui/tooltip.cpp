#include "platform/ui/tooltip.h"

#include <QApplication>
#include <QLabel>
#include <QToolTip>

#include "platform/os/error.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

struct ToolTipWindow {
  QLabel* label = nullptr;
  std::int32_t x = 0, y = 0;
  std::int32_t maxWidth = 0;
};

namespace {

qreal scaleOf(const ToolTipWindow* tip) { return ratio(tip->label); }

void place(ToolTipWindow* tip) {
  QLabel* label = tip->label;
  label->adjustSize();
  if (tip->maxWidth > 0) {
    const int limit = logical(tip->maxWidth, scaleOf(tip));
    if (label->width() > limit) {
      label->setWordWrap(true);
      label->setFixedWidth(limit);
      label->adjustSize();
    }
  }
  label->move(logical(tip->x, scaleOf(tip)), logical(tip->y, scaleOf(tip)));
}

}  // namespace

HTOOLTIP createToolTip(HWND) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    setLastError(ERROR_NOT_READY);
    return nullptr;
  }
  auto* tip = new ToolTipWindow();
  // Without a parent widget: the tip may outlive its owner's widget.
  tip->label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  tip->label->setTextFormat(Qt::PlainText);
  tip->label->setPalette(QToolTip::palette());
  tip->label->setFont(QToolTip::font());
  tip->label->setMargin(2);
  tip->label->setFrameStyle(QFrame::Box | QFrame::Plain);
  tip->label->setAttribute(Qt::WA_ShowWithoutActivating);
  return tip;
}

void destroyToolTip(HTOOLTIP tip) {
  if (tip == nullptr) return;
  delete tip->label;
  delete tip;
}

bool toolTipSetText(HTOOLTIP tip, const std::wstring& text) {
  if (tip == nullptr) return false;
  tip->label->setText(QString::fromStdWString(text));
  if (tip->label->isVisible()) place(tip);
  return true;
}

bool toolTipSetMaxWidth(HTOOLTIP tip, std::int32_t width) {
  if (tip == nullptr) return false;
  tip->maxWidth = width;
  return true;
}

bool toolTipTrackPosition(HTOOLTIP tip, std::int32_t x, std::int32_t y) {
  if (tip == nullptr) return false;
  tip->x = x;
  tip->y = y;
  place(tip);
  return true;
}

bool toolTipTrackActivate(HTOOLTIP tip, bool active) {
  if (tip == nullptr) return false;
  if (active) {
    place(tip);
    tip->label->show();
  } else {
    tip->label->hide();
  }
  return true;
}

bool getToolTipRect(HTOOLTIP tip, RECT* rect) {
  if (tip == nullptr || rect == nullptr) return false;
  const qreal scale = scaleOf(tip);
  const QRect frame = tip->label->frameGeometry();
  *rect = {device(frame.left(), scale), device(frame.top(), scale), device(frame.left() + frame.width(), scale),
           device(frame.top() + frame.height(), scale)};
  return true;
}

bool isToolTipVisible(HTOOLTIP tip) { return tip != nullptr && tip->label->isVisible(); }

std::wstring getToolTipText(HTOOLTIP tip) { return tip != nullptr ? tip->label->text().toStdWString() : std::wstring(); }

}  // namespace Platform::Ui
