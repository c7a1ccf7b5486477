#pragma once
// The open and save dialogs (internal to the UI layer), built of Qt widgets
// over the system's own listing of folders. A file name is bytes that need
// not be UTF-8; Qt's file dialog does not even list such a name, and turns
// any path it gives into characters. Here every entry is listed (a name
// that is not UTF-8 shown as its legacy reading, codepage.h), and the path
// chosen keeps the bytes of every name, as the stored files do. Titles,
// labels and questions are the toolkit's own texts, in the interface's
// language.
#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace Platform::Ui {

struct FileDialogSetup {
  bool save = false;
  std::wstring title;  // empty: the toolkit's own
  // Display names and their patterns ("*.avi;*.wav").
  std::vector<std::pair<std::wstring, std::wstring>> filters;
  int filterIndex = 0;  // 0-based
  // Added to a saved name without an extension; empty for none.
  std::wstring defaultExtension;
  bool overwritePrompt = false;
  // Where the dialog starts (its nearest folder that exists), and the name
  // field's first text; both in the wide form that keeps bytes.
  std::wstring folder;
  std::wstring name;
};

class FileChooser final : public QDialog {
 public:
  FileChooser(QWidget* owner, FileDialogSetup setup);

  // The chosen path once the dialog was accepted.
  const std::wstring& chosen() const { return chosen_; }
  // The folder shown, and a list of it.
  const std::wstring& folder() const { return folder_; }
  void openFolder(const std::wstring& folder);

 private:
  struct Entry {
    std::wstring name;  // as the system names it, bytes kept
    bool directory = false;
  };

  void relist();
  void pick(QListWidgetItem* item);
  void activate(QListWidgetItem* item);
  void tryAccept();
  // The path the name field names: the picked entry's own name while the
  // field shows it, else the text typed, from the folder shown.
  std::wstring typedPath() const;
  bool acceptable(std::wstring& path);
  bool matchesFilter(const std::wstring& name) const;

  FileDialogSetup setup_;
  std::wstring folder_;
  std::vector<Entry> entries_;
  // The entry last picked and the text the name field showed for it.
  std::wstring picked_;
  QString pickedText_;
  std::wstring chosen_;
  QLineEdit* place_;
  QListWidget* list_;
  QLineEdit* name_;
  QComboBox* type_;
  QDialogButtonBox* buttons_;
};

}  // namespace Platform::Ui
