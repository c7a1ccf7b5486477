#include "platform/ui/message_box.h"

#include <QApplication>

#include <cstdlib>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/ui/dialog_test.h"
#include "platform/ui/file_dialog_strip.h"
#include "platform/ui/window_widget.h"

namespace Platform::Ui {

namespace {

std::optional<bool> testModeSetting;
UINT lastFileError = 0;

QWidget* ownerWidget(HWND owner) { return isWindow(owner) ? owner->widget : nullptr; }

int cancelAnswer(UINT type) {
  switch (type & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}

QMessageBox::Icon iconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Win32 filter pairs as Qt name filters ("Name (*.a *.b)").
QStringList nameFilters(const std::wstring& filter) {
  QStringList parts;
  std::size_t start = 0;
  while (start < filter.size() && filter[start] != L'\0') {
    const std::size_t end = filter.find(L'\0', start);
    if (end == std::wstring::npos) break;
    parts << QString::fromStdWString(filter.substr(start, end - start));
    start = end + 1;
  }
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters;
}

bool impossibleName(const std::wstring& path) {
  if (path.find(L'\0') != std::wstring::npos) return true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = path.size();
    if (QString::fromStdWString(path.substr(start, end - start)).toUtf8().size() > 255) return true;
    start = end + 1;
  }
  return false;
}

bool runFileDialog(OpenFileName& name, bool save) {
  lastFileError = 0;
  std::wstring initial = name.file.substr(0, static_cast<std::size_t>(std::max(0, name.maxFile - 1)));
  if (!initial.empty() && impossibleName(initial)) {
    lastFileError = FNERR_INVALIDFILENAME;
    return false;
  }
  if (isDialogTestMode()) {
    DialogScript& script = dialogScript();
    ShownFileDialog shown{save,
                          initial,
                          name.title,
                          name.defaultExtension,
                          name.filter,
                          name.initialFolder,
                          name.filterIndex,
                          name.flags,
                          name.strip != nullptr ? name.strip->text() : std::wstring()};
    script.fileDialogs.push_back(std::move(shown));
    if (script.fileAnswers.empty()) return false;
    std::optional<std::wstring> answer = std::move(script.fileAnswers.front());
    script.fileAnswers.pop_front();
    if (!answer) return false;
    name.file = *answer;
    return true;
  }
  QFileDialog dialog(ownerWidget(name.owner));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && (name.flags & OFN_OVERWRITEPROMPT) == 0) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!name.title.empty()) dialog.setWindowTitle(QString::fromStdWString(name.title));
  if (!name.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdWString(name.defaultExtension));
  const QStringList filters = nameFilters(name.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = name.filterIndex > 0 ? name.filterIndex - 1 : 0;
    if (index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!name.initialFolder.empty() && initial.find(L'/') == std::wstring::npos)
    dialog.setDirectory(QString::fromStdWString(name.initialFolder));
  if (!initial.empty()) dialog.selectFile(QString::fromStdWString(initial));
  if (name.strip != nullptr) attachFileDialogStrip(dialog, *name.strip);
  const int result = dialog.exec();
  rethrowFileDialogStripError(dialog);
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  name.file = dialog.selectedFiles().front().toStdWString();
  return true;
}

}  // namespace

void setDialogTestMode(bool on) { testModeSetting = on; }

bool isDialogTestMode() {
  if (testModeSetting) return *testModeSetting;
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr;
}

DialogScript& dialogScript() {
  static DialogScript script;
  return script;
}

void resetDialogScript() { dialogScript() = DialogScript(); }

int messageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  if (isDialogTestMode() || std::getenv("TAVREN_TEST_BOXES") != nullptr) {
    DialogScript& script = dialogScript();
    script.boxes.push_back({text, caption, type, isWindow(owner)});
    // The answer is this box's even when its action shows boxes of its own.
    int answer = cancelAnswer(type);
    if (!script.boxAnswers.empty()) {
      answer = script.boxAnswers.front();
      script.boxAnswers.pop_front();
    }
    if (!script.boxActions.empty()) {
      const std::function<void()> action = std::move(script.boxActions.front());
      script.boxActions.pop_front();
      action();
    }
    return answer;
  }
  QMessageBox box(iconOf(type), QString::fromStdWString(caption), QString::fromStdWString(text),
                  QMessageBox::NoButton, ownerWidget(owner));
  if ((type & MB_TASKMODAL) != 0 || box.parentWidget() == nullptr) box.setWindowModality(Qt::ApplicationModal);
  switch (type & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return cancelAnswer(type);
  }
}

bool getOpenFileName(OpenFileName& name) { return runFileDialog(name, false); }
bool getSaveFileName(OpenFileName& name) { return runFileDialog(name, true); }
UINT commDlgExtendedError() { return lastFileError; }

}  // namespace Platform::Ui
