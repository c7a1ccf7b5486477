#pragma once
// The system's ways to tell the user something and to ask for a file name:
// error and exception boxes (also posted from other threads), the OK/Cancel
// confirmation and the open and save file dialogs. Each stops playback
// first, so nothing advances behind a modal box, and carries the program's
// title. Boxes shown before the window service exists (start-up, shutdown)
// have no owner and are modal for the whole program.
//
// A box posted from another thread is told (system/notice.h): it waits
// while a question (a confirmation, a box that asks) or any other box or
// dialog is open. Formatted texts are cut to 1023 characters.
// User-interface thread only, except postError and postException.
#include <exception>
#include <string>

namespace Dialog {

constexpr const wchar_t* kProgramTitle = L"Tavren Montax2";
constexpr const char* kExceptionTitle = "Tavren Montax2 [2.0beta12] : Application Exception";

// Logged, then shown untranslated.
int showError(const char* format, ...);
// Logged, then shown through the Message table (the whole formatted text
// is the key).
int showError(const wchar_t* format, ...);
void showException(const std::exception& e);
void showExceptionText(const std::string& text);
// The warning box with OK and Cancel, text through the Message table.
bool showConfirm(const std::wstring& text);
// A box with OK only, text and caption as given.
void showBox(const std::wstring& text, const std::wstring& caption, unsigned int icon);
// A box of the type's buttons and icon, text and caption as given; the answer.
int askBox(const std::wstring& text, const std::wstring& caption, unsigned int type);

// Shown by the user-interface thread later; false when the main window is
// gone (the text is lost then).
bool postError(const wchar_t* format, ...);
bool postException(const std::exception& e);

// Customises the save-file dialog with a settings strip (the output
// plugins): a button and a text describing the current settings.
class FileDialogTemplate {
 public:
  virtual ~FileDialogTemplate() = default;
  virtual std::wstring settingButtonText() = 0;
  virtual std::wstring settingText() = 0;
  // The settings button was pressed.
  virtual void command() = 0;
};

// Filters are pairs of display name and patterns, each ending with NUL, the
// list with a second NUL. The path is left unchanged on cancel. A save
// dialog whose path names no folder starts in the initial folder when one
// is given.
bool showOpenFileDialog(std::wstring& path, const std::wstring& filter);
bool showSaveFileDialog(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                        FileDialogTemplate* custom, bool setDefaultExtension, unsigned int extraFlags,
                        const std::wstring& initialFolder = {});

}  // namespace Dialog
