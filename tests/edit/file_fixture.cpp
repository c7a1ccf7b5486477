#include "edit/file_fixture.h"

#include <algorithm>

#include "system/file.h"
#include "system/neighbours.h"
#include "system/text.h"

namespace EditTest {

namespace {

template <typename T>
T takeNext(std::vector<T>& answers) {
  T next = answers.front();
  answers.erase(answers.begin());
  return next;
}

void captureError(const std::wstring& text) { FileFixture::errors().push_back(text); }
void captureWarning(const std::wstring& text, const std::wstring&) { FileFixture::warnings().push_back(text); }

}  // namespace

bool ScriptedDialogs::showConfirm(const std::wstring& text) {
  confirms.push_back(text);
  return !confirmAnswers.empty() && takeNext(confirmAnswers);
}

bool ScriptedDialogs::editSceneSetting(const std::wstring&, Edit::SceneSetting& values, bool) {
  if (sceneAnswers.empty()) return false;
  values = takeNext(sceneAnswers);
  return true;
}

bool ScriptedDialogs::showSaveFileDialog(std::wstring& path, const std::wstring&) {
  saveDialogStarts.push_back(path);
  if (savePaths.empty()) return false;
  path = takeNext(savePaths);
  return true;
}

bool ScriptedDialogs::openAliasDialog(const std::wstring&, std::wstring& name, std::wstring& label,
                                      const std::vector<std::wstring>&) {
  aliasDialogNames.push_back(name);
  if (aliasAnswers.empty()) return false;
  std::tie(name, label) = takeNext(aliasAnswers);
  return true;
}

void ScriptedDialogs::showErrorBox(const std::wstring& text, const std::wstring& caption) {
  errorBoxes.push_back(text);
  errorCaptions.push_back(caption);
}

void ScriptedDialogs::setStatus(const std::wstring& text) { statusTexts.push_back(text); }

FileFixture::FileFixture() {
  errors().clear();
  warnings().clear();
  installed_.install(System::neighbours().showError, &captureError);
  installed_.install(System::neighbours().showWarning, &captureWarning);
  installed_.install(Edit::neighbours().dialogs, &dialogs);
  installed_.install(Edit::neighbours().ui, &dialogs);
}

FileFixture::~FileFixture() { installed_.remove(); }

std::vector<std::wstring>& FileFixture::errors() {
  static std::vector<std::wstring> list;
  return list;
}

std::vector<std::wstring>& FileFixture::warnings() {
  static std::vector<std::wstring> list;
  return list;
}

std::wstring FileFixture::pathOf(const std::string& name) const { return System::toWide((folder / name).string()); }

void FileFixture::loadInto(const std::wstring& path) {
  Edit::UpdateSection section = edit().beginUpdate();
  section.layersChanged = true;
  edit().project.clear();
  edit().project.loadProjectFile(path);
  edit().selectScene(edit().project.currentSceneId);
}

void FileFixture::loadText(const std::string& text) {
  const std::wstring path = pathOf("input.tvp2");
  TestSupport::writeFile(folder / "input.tvp2", text);
  loadInto(path);
}

std::string FileFixture::read(const std::wstring& path) const {
  return TestSupport::readFile(System::nativePath(path));
}

std::vector<std::string> FileFixture::backupFiles() const {
  std::vector<std::string> names;
  if (!std::filesystem::exists(backupFolder())) return names;
  for (const auto& entry : std::filesystem::directory_iterator(backupFolder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace EditTest
