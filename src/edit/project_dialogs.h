#pragma once
// What the project, alias and backup code asks of the dialog toolkit and
// the main window's footer. The dialog subsystem installs its
// implementation; until then every question is answered with Cancel, so
// nothing is discarded or overwritten without the user's consent, and the
// footer text goes nowhere.
#include <cstdint>
#include <string>
#include <vector>

namespace Edit {

// Format and rates of a new project's scene.
struct SceneFormat {
  std::int32_t width = 1920;
  std::int32_t height = 1080;
  std::int32_t rate = 30;
  std::int32_t scale = 1;
  std::int32_t audioRate = 48000;
};

class ProjectDialogs {
 public:
  virtual ~ProjectDialogs() = default;
  // A warning box with OK and Cancel over the main window (task-modal
  // without one), captioned "Tavren Montax2"; the text is translated
  // already. True for OK.
  virtual bool showConfirm(const std::wstring& text) = 0;
  // The scene dialog without the name field; true on OK with the values
  // written back.
  virtual bool openSceneDialog(const std::wstring& title, SceneFormat& format) = 0;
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

// The message boxes of the edit service: each stops playback first. A
// question without installed dialogs answers Cancel.
bool showConfirm(const wchar_t* text);
// Shown at once (translated), or posted to the user-interface thread to be
// shown after the current operation. A post that finds no user-interface
// thread shows the text at once rather than losing it.
void showError(const wchar_t* text);
void postError(const wchar_t* text);
void setStatus(const wchar_t* text);

constexpr const wchar_t* kProgramCaption = L"Tavren Montax2";
constexpr const wchar_t* kProgramVersion = L"2.00";

}  // namespace Edit
