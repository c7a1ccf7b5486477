#include "platform/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/os/codepage.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/file_dialog.h"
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

// Win32 filter pairs: display name and pattern list, each ending with NUL.
std::vector<std::pair<std::wstring, std::wstring>> filterPairs(const std::wstring& filter) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start < filter.size() && filter[start] != L'\0') {
    const std::size_t end = filter.find(L'\0', start);
    if (end == std::wstring::npos) break;
    parts.push_back(filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

bool impossibleName(const std::wstring& path) {
  if (path.find(L'\0') != std::wstring::npos) return true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = path.size();
    if (pathToBytes(std::wstring_view(path).substr(start, end - start)).size() > 255) return true;
    start = end + 1;
  }
  return false;
}

bool runFileDialog(OpenFileName& name, bool save) {
  yieldCaptureToModal();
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
  FileDialogSetup setup;
  setup.save = save;
  setup.title = name.title;
  setup.filters = filterPairs(name.filter);
  setup.filterIndex = name.filterIndex > 0 ? name.filterIndex - 1 : 0;
  setup.defaultExtension = name.defaultExtension;
  setup.overwritePrompt = save && (name.flags & OFN_OVERWRITEPROMPT) != 0;
  const std::size_t slash = initial.find_last_of(L'/');
  if (slash == std::wstring::npos) {
    setup.folder = name.initialFolder;
    setup.name = initial;
  } else {
    setup.folder = slash == 0 ? std::wstring(L"/") : initial.substr(0, slash);
    setup.name = initial.substr(slash + 1);
  }
  FileChooser dialog(ownerWidget(name.owner), std::move(setup));
  if (name.strip != nullptr) attachFileDialogStrip(dialog, *name.strip);
  int result = 0;
  {
    const UiThread::ModalLoop loop;
    result = dialog.exec();
  }
  rethrowFileDialogStripError(dialog);
  if (result != QDialog::Accepted || dialog.chosen().empty()) return false;
  name.file = dialog.chosen();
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
  yieldCaptureToModal();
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
      // Run as if the box were up.
      const UiThread::ModalLoop loop;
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
  int shown = 0;
  {
    const UiThread::ModalLoop loop;
    shown = box.exec();
  }
  switch (shown) {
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
