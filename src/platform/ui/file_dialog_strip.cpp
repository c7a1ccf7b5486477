#include "platform/ui/file_dialog_strip.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <utility>

namespace Platform::Ui {
namespace {

// The button that accepts the dialog ("Save" or "Open").
QPushButton* acceptButton(QDialog& dialog) {
  const auto* box = dialog.findChild<QDialogButtonBox*>();
  if (box == nullptr) return nullptr;
  for (QAbstractButton* button : box->buttons())
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(button);
  return nullptr;
}

// Lays its children out again whenever it or the Save button moves or
// changes size: the dialog's layout places the two independently.
class StripRow final : public QWidget {
 public:
  StripRow(QDialog& dialog, QPushButton* save, FileDialogStrip& strip)
      : QWidget(&dialog), save_(save), text_(new QLabel(this)), button_(new QPushButton(this)) {
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_->setText(QString::fromStdWString(strip.text()));
    button_->setText(QString::fromStdWString(strip.buttonText()));
    const QSize size = save_ != nullptr ? save_->sizeHint() : button_->sizeHint();
    if (save_ != nullptr) {
      text_->setFont(save_->font());
      button_->setFont(save_->font());
      // The button moves with every widget between it and the dialog.
      for (QWidget* w = save_; w != nullptr && w != &dialog; w = w->parentWidget()) w->installEventFilter(this);
    }
    buttonSize_ = size;
    setFixedHeight(size.height() + 16);
    QObject::connect(button_, &QPushButton::clicked, this, [this, &strip, &dialog] {
      try {
        strip.pressed(nullptr);
        text_->setText(QString::fromStdWString(strip.text()));
      } catch (...) {
        error_ = std::current_exception();
        dialog.reject();
      }
    });
  }

  void rethrowError() {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWidgetType() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) place();
    return false;
  }

 private:
  void place() {
    if (save_ != nullptr && save_->isVisible()) buttonSize_ = save_->size();
    const int left = save_ != nullptr ? save_->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x()
                                      : width() - buttonSize_.width();
    const int top = (height() - buttonSize_.height()) / 2;
    button_->setGeometry(left, top, buttonSize_.width(), buttonSize_.height());
    text_->setGeometry(0, top, std::max(0, left - 8), buttonSize_.height());
  }

  QPushButton* save_;
  QLabel* text_;
  QPushButton* button_;
  QSize buttonSize_;
  std::exception_ptr error_;
};

constexpr const char* kRowName = "settingStrip";

}  // namespace

void attachFileDialogStrip(QDialog& dialog, FileDialogStrip& strip) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return;
  auto* row = new StripRow(dialog, acceptButton(dialog), strip);
  row->setObjectName(QLatin1String(kRowName));
  grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
}

void rethrowFileDialogStripError(QDialog& dialog) {
  if (auto* row = dynamic_cast<StripRow*>(dialog.findChild<QWidget*>(QLatin1String(kRowName)))) row->rethrowError();
}

}  // namespace Platform::Ui
