#include "dialog/message_box.h"

#include <cstdarg>
#include <optional>

#include "platform/ui/message_box.h"
#include "render/render_service.h"
#include "system/event_service.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/notice.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "window/window_service.h"

namespace Dialog {

namespace Ui = Platform::Ui;

namespace {

void stopPlayback() {
  if (Render::RenderService* render = Render::RenderService::Get()) render->moviePlayer.stop(false);
}

// The main window as owner once the window service exists (playback stopped
// first); before that a task-modal box without owner.
int box(const std::wstring& text, const std::wstring& caption, Ui::UINT type) {
  Window::WindowService* windows = Window::WindowService::Get();
  if (windows == nullptr) return Ui::messageBox(nullptr, text, caption, type | Ui::MB_TASKMODAL);
  stopPlayback();
  return Ui::messageBox(windows->window, text, caption, type);
}

Ui::HWND mainWindow() {
  Window::WindowService* windows = Window::WindowService::Get();
  return windows != nullptr ? windows->window : nullptr;
}

class StripOf final : public Ui::FileDialogStrip {
 public:
  explicit StripOf(FileDialogTemplate& custom) : custom_(custom) {}
  std::wstring buttonText() override { return custom_.settingButtonText(); }
  std::wstring text() override { return custom_.settingText(); }
  void pressed(Ui::HWND) override { custom_.command(); }

 private:
  FileDialogTemplate& custom_;
};

constexpr Ui::UINT kFileDialogFlags = Ui::OFN_ENABLESIZING | Ui::OFN_PATHMUSTEXIST | Ui::OFN_NOCHANGEDIR |
                                      Ui::OFN_HIDEREADONLY;

// Shown once more with an empty name when the dialog refuses the initial
// one.
bool runFileDialog(Ui::OpenFileName& name, bool save) {
  stopPlayback();
  auto run = [&] { return save ? Ui::getSaveFileName(name) : Ui::getOpenFileName(name); };
  if (run()) return true;
  if (Ui::commDlgExtendedError() != Ui::FNERR_INVALIDFILENAME || name.file.empty()) return false;
  name.file.clear();
  return run();
}

Ui::OpenFileName fileNameFor(const std::wstring& path, const std::wstring& filter) {
  Ui::OpenFileName name;
  name.owner = mainWindow();
  name.filter = filter;
  name.file = path.substr(0, 259);
  name.filterIndex = System::FileName::findFilterIndex(std::wstring_view(filter), path);
  name.flags = kFileDialogFlags;
  return name;
}

// Cut to the 1023 characters of the boxes' buffer.
std::wstring formatCut(const wchar_t* format, va_list args) {
  wchar_t buffer[1024];
  System::vformatTo(buffer, 1024, format, args);
  return buffer;
}

}  // namespace

int showError(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  System::vformatTo(buffer, sizeof buffer, format, args);
  va_end(args);
  System::Log::error("Dialog::showError", "show error dialog.\n%s", buffer);
  return box(System::toWide(buffer), kProgramTitle, Ui::MB_ICONERROR);
}

int showError(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = formatCut(format, args);
  va_end(args);
  // The log says what the box says, in the interface's language.
  const std::wstring shown = Translate::translate(Translate::Table::Message, text.c_str());
  System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", shown.c_str());
  return box(shown, kProgramTitle, Ui::MB_ICONERROR);
}

void showExceptionText(const std::string& text) {
  System::Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
  box(System::toWide(text), System::toWide(kExceptionTitle), Ui::MB_ICONERROR);
}

void showException(const std::exception& e) { showExceptionText(e.what()); }

bool showConfirm(const std::wstring& text) {
  const System::Notice::Question asking;
  return box(Translate::translate(Translate::Table::Message, text.c_str()), kProgramTitle,
             Ui::MB_OKCANCEL | Ui::MB_ICONWARNING) == Ui::IDOK;
}

void showBox(const std::wstring& text, const std::wstring& caption, unsigned int icon) {
  box(text, caption, Ui::MB_OK | icon);
}

int askBox(const std::wstring& text, const std::wstring& caption, unsigned int type) {
  const System::Notice::Question asking;
  return box(text, caption, type);
}

bool postError(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = formatCut(format, args);
  va_end(args);
  return Event::EventService::postError(text);
}

bool postException(const std::exception& e) {
  return Event::EventService::postException(Event::EventCommandType::ShowException, e);
}

bool showOpenFileDialog(std::wstring& path, const std::wstring& filter) {
  Ui::OpenFileName name = fileNameFor(path, filter);
  name.defaultExtension = System::FileName::getFilterDefaultExtension(std::wstring_view(filter), name.filterIndex);
  if (!runFileDialog(name, false)) return false;
  path = name.file;
  // A file chosen is brought in: what it meets is told for this choice.
  Event::EventService::beginUserAct();
  return true;
}

bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                        FileDialogTemplate* custom, bool setDefaultExtension, unsigned int extraFlags,
                        const std::wstring& initialFolder) {
  Ui::OpenFileName name = fileNameFor(path, filter);
  name.initialFolder = initialFolder;
  name.title = Translate::translate(Translate::Table::Dialog, title.c_str());
  if (setDefaultExtension)
    name.defaultExtension = System::FileName::getFilterDefaultExtension(std::wstring_view(filter), name.filterIndex);
  name.flags |= extraFlags;
  std::optional<StripOf> strip;
  if (custom != nullptr) name.strip = &strip.emplace(*custom);
  if (!runFileDialog(name, true)) return false;
  path = name.file;
  return true;
}

}  // namespace Dialog
