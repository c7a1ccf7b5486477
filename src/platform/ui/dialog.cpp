#include "platform/ui/dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <memory>

#include "platform/os/error.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/dialog_widget.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

// The frame dialogs get around their client area.
constexpr RECT kFrame{3, 26, 3, 3};

class DialogWidget final : public QDialog {
 public:
  DialogWidget(DialogWindow* dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: controlCommand(dialog_, IDOK, BN_CLICKED, nullptr); return;
      case Qt::Key_Escape: controlCommand(dialog_, IDCANCEL, BN_CLICKED, nullptr); return;
      default: QDialog::keyPressEvent(event);
    }
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    controlCommand(dialog_, IDCANCEL, BN_CLICKED, nullptr);
  }
  void reject() override { controlCommand(dialog_, IDCANCEL, BN_CLICKED, nullptr); }

 private:
  DialogWindow* dialog_;
};

// Hands a control's keys and focus changes to its hook first.
class HookFilter final : public QObject {
 public:
  explicit HookFilter(ControlWindow* control) : QObject(control->widget), control_(control) {}
  bool eventFilter(QObject*, QEvent* event) override {
    ControlWindow* c = control_;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        noteModifiers(key->modifiers());
        const std::uint32_t code = virtualKeyFromQt(key->key(), (key->modifiers() & Qt::KeypadModifier) != 0);
        const bool down = event->type() == QEvent::KeyPress;
        const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
        if (c->hook && code != 0 &&
            c->hook(c, down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP), code, 1))
          return true;
        return false;
      }
      case QEvent::FocusIn:
        if (c->hook) c->hook(c, WM_SETFOCUS, 0, 0);
        return false;
      case QEvent::FocusOut:
        // A combo box's own list takes the focus only while it is open.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
        if (c->hook) c->hook(c, WM_KILLFOCUS, 0, 0);
        controlCommand(c->dialog, c->id, c->className == L"ComboBox" ? CBN_KILLFOCUS : EN_KILLFOCUS, c);
        return false;
      default: return false;
    }
  }

 private:
  ControlWindow* control_;
};

QLineEdit* lineEditOf(HCONTROL control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control->widget)) return edit;
  if (auto* combo = qobject_cast<QComboBox*>(control->widget)) return combo->lineEdit();
  return nullptr;
}

QFont dialogFont(bool bold) {
  QFont font = QApplication::font();
  font.setBold(bold);
  return font;
}

QWidget* makeWidget(ControlWindow* c, QWidget* parent, const std::wstring& text) {
  const QString qtext = QString::fromStdWString(text);
  if (c->className == L"Static") {
    auto* label = new QLabel(qtext, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if ((c->style & WS_BORDER) != 0) label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
  }
  if (c->className == L"Edit") {
    auto* edit = new QLineEdit(qtext, parent);
    if ((c->style & ES_NUMBER) != 0)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [c] { controlCommand(c->dialog, c->id, EN_UPDATE, c); });
    return edit;
  }
  if (c->className == L"ComboBox") {
    auto* combo = new QComboBox(parent);
    if ((c->style & 0x3) == CBS_DROPDOWN) {
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setEditText(qtext);
    }
    return combo;
  }
  if (c->className == L"SysListView32") return makeListView(c, parent);
  if (c->className == L"Button") {
    auto* button = new QPushButton(qtext, parent);
    button->setAutoDefault(false);
    if ((c->style & WS_TABSTOP) == 0) button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, button, [c] { controlCommand(c->dialog, c->id, BN_CLICKED, c); });
    return button;
  }
  return nullptr;
}

}  // namespace

void controlCommand(DialogWindow* dialog, int id, UINT notification, HCONTROL control) {
  if (dialog->ended) return;
  const WPARAM wParam = static_cast<WPARAM>(id & 0xFFFF) | (static_cast<WPARAM>(notification) << 16);
  if (control != nullptr && control->parent != nullptr) {
    if (control->parent->hook)
      control->parent->hook(control->parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
    return;
  }
  dialog->procedure(dialog, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
}

bool notifyDialog(HCONTROL control, NMHDR* header) {
  DialogWindow* dialog = control->dialog;
  if (dialog->ended) return false;
  return dialog->procedure(dialog, WM_NOTIFY, static_cast<WPARAM>(control->id), reinterpret_cast<LPARAM>(header));
}

std::intptr_t dialogBox(HWND owner, const std::wstring& caption, DialogProc procedure) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    setLastError(ERROR_NOT_READY);
    return -1;
  }
  yieldCaptureToModal();
  DialogWindow dialog;
  dialog.procedure = std::move(procedure);
  dialog.owner = isWindow(owner) ? owner : nullptr;
  std::unique_ptr<DialogWidget> widget(new DialogWidget(&dialog, dialog.owner != nullptr ? dialog.owner->widget : nullptr));
  dialog.widget = widget.get();
  widget->setWindowTitle(QString::fromStdWString(caption));
  widget->setFont(dialogFont(false));
  dialog.procedure(&dialog, WM_INITDIALOG, 0, 0);
  if (isDialogTestMode()) {
    DialogScript& script = dialogScript();
    script.dialogTitles.push_back(caption);
    if (!dialog.ended && !script.dialogActions.empty()) {
      std::function<void(HDIALOG)> action = std::move(script.dialogActions.front());
      script.dialogActions.pop_front();
      // Run as if the dialog were up.
      const UiThread::ModalLoop loop;
      action(&dialog);
    }
    if (!dialog.ended) endDialog(&dialog, 0);
  } else if (!dialog.ended) {
    dialog.running = true;
    {
      const UiThread::ModalLoop loop;
      widget->exec();
    }
    dialog.running = false;
  }
  dialog.ended = true;
  dialog.capture = nullptr;
  for (auto& control : dialog.controls)
    if (control->hook) control->hook(control.get(), WM_DESTROY, 0, 0);
  // Hooks and notifications end with the dialog.
  for (auto& control : dialog.controls) control->hook = nullptr;
  widget.reset();
  return dialog.result;
}

bool endDialog(HDIALOG dialog, std::intptr_t result) {
  if (dialog == nullptr || dialog->ended) return false;
  dialog->ended = true;
  dialog->result = result;
  if (dialog->running) dialog->widget->done(0);
  return true;
}

bool isDialogEnded(HDIALOG dialog) { return dialog == nullptr || dialog->ended; }
HWND getDialogOwner(HDIALOG dialog) { return dialog != nullptr ? dialog->owner : nullptr; }

bool setDialogPos(HDIALOG dialog, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (dialog == nullptr) return false;
  dialog->widget->move(x, y);
  dialog->widget->setFixedSize(std::max(0, width - kFrame.left - kFrame.right),
                               std::max(0, height - kFrame.top - kFrame.bottom));
  return true;
}

bool getDialogRect(HDIALOG dialog, RECT* rect) {
  if (dialog == nullptr || rect == nullptr) return false;
  const QPoint at = dialog->widget->pos();
  const QSize size = dialog->widget->size();
  *rect = {at.x(), at.y(), at.x() + size.width() + kFrame.left + kFrame.right,
           at.y() + size.height() + kFrame.top + kFrame.bottom};
  return true;
}

bool getDialogClientRect(HDIALOG dialog, RECT* rect) {
  if (dialog == nullptr || rect == nullptr) return false;
  *rect = {0, 0, dialog->widget->width(), dialog->widget->height()};
  return true;
}

RECT adjustDialogRect(RECT client) {
  return {client.left - kFrame.left, client.top - kFrame.top, client.right + kFrame.right,
          client.bottom + kFrame.bottom};
}

POINT measureDialogText(const std::wstring& text, bool bold) {
  const QFontMetrics metrics(dialogFont(bold));
  const QString qtext = QString::fromStdWString(text);
  if (qtext.isEmpty()) return {0, metrics.height()};
  return {metrics.horizontalAdvance(qtext), metrics.height()};
}

HCONTROL createControl(HDIALOG dialog, HCONTROL parent, const std::wstring& className, UINT style,
                       const std::wstring& text, int id, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height) {
  if (dialog == nullptr) {
    setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto control = std::make_unique<ControlWindow>();
  control->dialog = dialog;
  control->className = className;
  control->style = style;
  control->id = id;
  control->parent = parent;
  QWidget* parentWidget = parent != nullptr ? childParentOf(parent) : dialog->widget;
  control->widget = makeWidget(control.get(), parentWidget, text);
  if (control->widget == nullptr) {
    setLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  control->widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
  auto* filter = new HookFilter(control.get());
  control->widget->installEventFilter(filter);
  if (QLineEdit* edit = lineEditOf(control.get()); edit != nullptr && edit != control->widget)
    edit->installEventFilter(filter);
  control->widget->show();
  dialog->controls.push_back(std::move(control));
  return dialog->controls.back().get();
}

LRESULT sendControlMessage(HCONTROL control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return CB_ERR;
  auto* combo = qobject_cast<QComboBox*>(control->widget);
  switch (message) {
    case CB_ADDSTRING: {
      if (combo == nullptr) return CB_ERR;
      // An editable list keeps the text typed over it.
      const QString text = combo->isEditable() ? combo->currentText() : QString();
      combo->addItem(QString::fromWCharArray(reinterpret_cast<const wchar_t*>(lParam)));
      if (combo->isEditable()) combo->setEditText(text);
      else combo->setCurrentIndex(-1);
      return combo->count() - 1;
    }
    case CB_RESETCONTENT: {
      if (combo == nullptr) return CB_ERR;
      const QString text = combo->currentText();
      combo->clear();
      if (combo->isEditable()) combo->setEditText(text);
      return 0;
    }
    case CB_GETCOUNT: return combo != nullptr ? combo->count() : CB_ERR;
    case CB_GETCURSEL: return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    case CB_SETCURSEL: {
      if (combo == nullptr) return CB_ERR;
      const auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
      return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
    }
    case EM_SETCUEBANNER: {
      QLineEdit* edit = lineEditOf(control);
      if (edit == nullptr) return 0;
      edit->setPlaceholderText(QString::fromWCharArray(reinterpret_cast<const wchar_t*>(lParam)));
      return 1;
    }
    case STM_SETIMAGE: {
      auto* label = qobject_cast<QLabel*>(control->widget);
      if (label == nullptr) return 0;
      const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      label->setPixmap(icon.pixmap(label->size()));
      return 1;
    }
    default: return 0;
  }
}

std::wstring getControlText(HCONTROL control) {
  if (control == nullptr) return {};
  if (auto* combo = qobject_cast<QComboBox*>(control->widget)) return combo->currentText().toStdWString();
  if (QLineEdit* edit = lineEditOf(control)) return edit->text().toStdWString();
  if (auto* label = qobject_cast<QLabel*>(control->widget)) return label->text().toStdWString();
  if (auto* button = qobject_cast<QPushButton*>(control->widget)) return button->text().toStdWString();
  return {};
}

bool setControlText(HCONTROL control, const std::wstring& text) {
  if (control == nullptr) return false;
  const QString qtext = QString::fromStdWString(text);
  if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
    if (combo->isEditable()) combo->setEditText(qtext);
  } else if (QLineEdit* edit = lineEditOf(control)) {
    edit->setText(qtext);
  } else if (auto* label = qobject_cast<QLabel*>(control->widget)) {
    label->setText(qtext);
  } else if (auto* button = qobject_cast<QPushButton*>(control->widget)) {
    button->setText(qtext);
  }
  return true;
}

bool setControlBold(HCONTROL control, bool bold) {
  if (control == nullptr) return false;
  control->widget->setFont(dialogFont(bold));
  return true;
}

bool moveControl(HCONTROL control, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (control == nullptr) return false;
  control->widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
  return true;
}

bool showControl(HCONTROL control, bool show) {
  if (control == nullptr) return false;
  control->widget->setVisible(show);
  return true;
}

bool setControlFocus(HCONTROL control) {
  if (control == nullptr) return false;
  QWidget* target = lineEditOf(control) != nullptr ? lineEditOf(control) : control->widget;
  target->setFocus(Qt::OtherFocusReason);
  // Offscreen windows never become active, so focus events are sent here.
  if (QApplication::focusWidget() != target) {
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(target, &in);
  }
  return true;
}

bool hasControlFocus(HCONTROL control) {
  return control != nullptr && (control->widget->hasFocus() || (lineEditOf(control) && lineEditOf(control)->hasFocus()));
}

bool getControlRect(HCONTROL control, RECT* rect) {
  if (control == nullptr || rect == nullptr) return false;
  const QRect g = control->widget->geometry();
  const QPoint at = control->widget->parentWidget()->mapTo(control->dialog->widget, g.topLeft());
  *rect = {at.x(), at.y(), at.x() + g.width(), at.y() + g.height()};
  return true;
}

bool getControlScreenRect(HCONTROL control, RECT* rect) {
  if (!getControlRect(control, rect)) return false;
  RECT dialog;
  getDialogRect(control->dialog, &dialog);
  const std::int32_t dx = dialog.left + kFrame.left, dy = dialog.top + kFrame.top;
  *rect = {rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
  return true;
}

bool setControlHook(HCONTROL control, ControlHook hook) {
  if (control == nullptr) return false;
  control->hook = std::move(hook);
  return true;
}

int getControlId(HCONTROL control) { return control != nullptr ? control->id : 0; }
std::wstring getControlClass(HCONTROL control) { return control != nullptr ? control->className : std::wstring(); }
UINT getControlStyle(HCONTROL control) { return control != nullptr ? control->style : 0; }
bool isControlVisible(HCONTROL control) { return control != nullptr && !control->widget->isHidden(); }

HCONTROL findControl(HDIALOG dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (auto& control : dialog->controls)
    if (control->id == id) return control.get();
  return nullptr;
}

std::vector<HCONTROL> dialogControls(HDIALOG dialog) {
  std::vector<HCONTROL> list;
  if (dialog != nullptr)
    for (auto& control : dialog->controls) list.push_back(control.get());
  return list;
}

bool typeText(HCONTROL control, const std::wstring& text) {
  QLineEdit* edit = control != nullptr ? lineEditOf(control) : nullptr;
  if (edit == nullptr) return false;
  edit->selectAll();
  edit->insert(QString::fromStdWString(text));
  return true;
}

bool clickControl(HCONTROL control) {
  auto* button = control != nullptr ? qobject_cast<QPushButton*>(control->widget) : nullptr;
  if (button == nullptr) return false;
  button->click();
  return true;
}

bool pressKey(HCONTROL control, std::uint32_t codeWithModifiers) {
  if (control == nullptr) return false;
  bool keypad = false;
  const int key = qtKeyFromVirtualKey(codeWithModifiers & 0xFFF, &keypad);
  Qt::KeyboardModifiers modifiers;
  if ((codeWithModifiers & 0x4000) != 0) modifiers |= Qt::ControlModifier;
  if ((codeWithModifiers & 0x2000) != 0) modifiers |= Qt::ShiftModifier;
  if ((codeWithModifiers & 0x1000) != 0) modifiers |= Qt::AltModifier;
  if (keypad) modifiers |= Qt::KeypadModifier;
  QWidget* target = lineEditOf(control) != nullptr ? lineEditOf(control) : control->widget;
  QKeyEvent down(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &up);
  noteModifiers(Qt::NoModifier);
  return true;
}

bool pressEnter(HDIALOG dialog) {
  if (dialog == nullptr) return false;
  controlCommand(dialog, IDOK, BN_CLICKED, nullptr);
  return true;
}

bool pressEscape(HDIALOG dialog) {
  if (dialog == nullptr) return false;
  controlCommand(dialog, IDCANCEL, BN_CLICKED, nullptr);
  return true;
}

bool chooseEntry(HCONTROL control, int index) {
  auto* combo = control != nullptr ? qobject_cast<QComboBox*>(control->widget) : nullptr;
  if (combo == nullptr || index < 0 || index >= combo->count()) return false;
  combo->setCurrentIndex(index);
  return true;
}

}  // namespace Platform::Ui
