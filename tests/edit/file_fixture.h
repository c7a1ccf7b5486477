#pragma once
// The edit services with the errors the file code shows or posts caught,
// answers for the dialogs it asks, and helpers for files in the temporary
// installation.
#include <filesystem>
#include <string>
#include <vector>

#include "edit/fixture.h"
#include "edit/neighbours.h"
#include "system/installer.h"

namespace EditTest {

// Scripted dialogs: each question takes the next answer (Cancel when none
// is left) and is recorded.
class ScriptedDialogs : public Edit::ProjectDialogs, public Edit::CommandUi {
 public:
  bool showConfirm(const std::wstring& text) override;
  bool editSceneSetting(const std::wstring& title, Edit::SceneSetting& values, bool withName) override;
  bool showSaveFileDialog(std::wstring& path, const std::wstring& filter) override;
  bool openAliasDialog(const std::wstring& subject, std::wstring& name, std::wstring& label,
                       const std::vector<std::wstring>& labels) override;
  void showErrorBox(const std::wstring& text, const std::wstring& caption) override;
  void setStatus(const std::wstring& text) override;

  std::vector<bool> confirmAnswers;
  std::vector<std::wstring> confirms;
  // The scene dialog: OK with these values when set.
  std::vector<Edit::SceneSetting> sceneAnswers;
  // The save dialog: OK with each path in turn.
  std::vector<std::wstring> savePaths;
  std::vector<std::wstring> saveDialogStarts;
  // The alias dialog: OK with each name and label in turn.
  std::vector<std::pair<std::wstring, std::wstring>> aliasAnswers;
  std::vector<std::wstring> aliasDialogNames;  // the name it was shown with
  std::vector<std::wstring> errorBoxes;
  std::vector<std::wstring> errorCaptions;
  std::vector<std::wstring> statusTexts;
};

class FileFixture : public EditFixture {
 public:
  // Errors shown or posted so far, and warnings.
  static std::vector<std::wstring>& errors();
  static std::vector<std::wstring>& warnings();

 protected:
  FileFixture();
  ~FileFixture() override;

  // A path in the temporary folder.
  std::wstring pathOf(const std::string& name) const;
  // Empties the project and reads the file into it, as opening does.
  void loadInto(const std::wstring& path);
  // Empties the project and reads the text as a project file.
  void loadText(const std::string& text);
  std::string read(const std::wstring& path) const;
  // The backup folder, and the names of the files in it, sorted.
  std::filesystem::path backupFolder() const { return appData() / "Backup"; }
  std::vector<std::string> backupFiles() const;

  ScriptedDialogs dialogs;
  TestSupport::TempDir folder;

 private:
  System::Installer installed_;
};

// The lines of a file's text (CR LF ends).
std::vector<std::string> linesOf(const std::string& text);

}  // namespace EditTest
