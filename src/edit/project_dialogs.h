#pragma once
// What the project, alias and backup code asks of the dialog toolkit and
// the main window's footer, beside the confirmation and scene dialogs of
// the command interface (command_ui.h). The dialog subsystem installs its
// implementation; until then every dialog is cancelled, so nothing is
// written or overwritten without the user's consent, and the footer text
// goes nowhere.
#include <string>
#include <vector>

namespace Edit {

class ProjectDialogs {
 public:
  virtual ~ProjectDialogs() = default;
  // The save-file dialog; filter is the file-dialog filter text (parts
  // ending with NUL). True on OK with the chosen path written back.
  virtual bool showSaveFileDialog(std::wstring& path, const std::wstring& filter) = 0;
  // The alias dialog titled "エイリアスを作成 - " + subject with the name
  // item "エイリアス名" and the label box; true on OK.
  virtual bool openAliasDialog(const std::wstring& subject, std::wstring& name, std::wstring& label,
                               const std::vector<std::wstring>& labels) = 0;
  // A message box with an error icon and an OK button, untranslated.
  virtual void showErrorBox(const std::wstring& text, const std::wstring& caption) = 0;
  // The footer's status text; the empty text clears it.
  virtual void setStatus(const std::wstring& text) = 0;
};

// The installed dialogs, null until the dialog toolkit sets them.
ProjectDialogs*& projectDialogs();

// The OK/Cancel warning box of the command interface; Cancel without one.
bool showConfirm(const wchar_t* text);
// Shown at once (translated, playback stopped first), or posted to the
// user-interface thread to be shown after the current operation. A post
// that finds no user-interface thread shows the text at once rather than
// losing it.
void showError(const wchar_t* text);
void postError(const wchar_t* text);
void setStatus(const wchar_t* text);

constexpr const wchar_t* kProgramCaption = L"Tavren Montax2";

}  // namespace Edit
