#include "platform/ui/file_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "platform/os/codepage.h"
#include "platform/os/file.h"

namespace Platform::Ui {
namespace {

// The toolkit's own text of its file dialog, in the interface's language.
QString toolkit(const char* text) { return QCoreApplication::translate("QFileDialog", text); }

QString shown(const std::wstring& name) { return QString::fromStdWString(pathToDisplay(name)); }

PathType typeOf(const std::wstring& path) { return getPathType(pathToBytes(path)); }

std::wstring join(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'/' ? folder + name : folder + L'/' + name;
}

std::wstring parentOf(const std::wstring& folder) {
  const std::size_t cut = folder.find_last_of(L'/');
  return cut == std::wstring::npos || cut == 0 ? std::wstring(L"/") : folder.substr(0, cut);
}

std::wstring currentFolder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::wstring(L"/") : pathFromBytes(here.native());
}

// The folder itself when it exists, else its nearest parent that does;
// a relative one from the current folder; the home folder when none.
std::wstring nearestFolder(std::wstring folder) {
  if (folder.empty()) folder = currentFolder();
  if (folder.front() != L'/') folder = join(currentFolder(), folder);
  while (folder != L"/" && typeOf(folder) != PathType::Directory) folder = parentOf(folder);
  if (typeOf(folder) == PathType::Directory) return folder;
  std::string home;
  return userHomeFolder(home) ? pathFromBytes(home) : std::wstring(L"/");
}

bool lessByName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// "*" and "?" against a name, letters of the ASCII range in either case.
bool globMatches(const wchar_t* pattern, const wchar_t* name) {
  const auto fold = [](wchar_t c) { return c < 0x80 ? static_cast<wchar_t>(std::towlower(c)) : c; };
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*name != 0) {
    if (*pattern == L'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == L'?' || (*pattern != 0 && fold(*pattern) == fold(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

bool hasExtension(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'/');
  const std::size_t dot = path.find_last_of(L'.');
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash + 1);
}

}  // namespace

FileChooser::FileChooser(QWidget* owner, FileDialogSetup setup)
    : QDialog(owner),
      setup_(std::move(setup)),
      place_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      name_(new QLineEdit(this)),
      type_(new QComboBox(this)),
      buttons_(new QDialogButtonBox(
          (setup_.save ? QDialogButtonBox::Save : QDialogButtonBox::Open) | QDialogButtonBox::Cancel, Qt::Vertical,
          this)) {
  setWindowTitle(!setup_.title.empty() ? QString::fromStdWString(setup_.title)
                                       : toolkit(setup_.save ? "Save As" : "Open"));
  setSizeGripEnabled(true);
  auto* up = new QToolButton(this);
  up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  up->setToolTip(toolkit("Parent Directory"));
  place_->setReadOnly(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(toolkit("Look in:"), this), 0, 0);
  grid->addWidget(place_, 0, 1);
  grid->addWidget(up, 0, 2);
  grid->addWidget(list_, 1, 0, 1, 3);
  auto* nameLabel = new QLabel(toolkit("File &name:"), this);
  nameLabel->setBuddy(name_);
  grid->addWidget(nameLabel, 2, 0);
  grid->addWidget(name_, 2, 1);
  grid->addWidget(new QLabel(toolkit("Files of type:"), this), 3, 0);
  grid->addWidget(type_, 3, 1);
  grid->addWidget(buttons_, 2, 2, 2, 1);
  // Enter belongs to the field or the list that has it, never to a default
  // button that would accept whatever the field holds.
  for (QAbstractButton* button : buttons_->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  }
  for (const auto& [name, patterns] : setup_.filters) type_->addItem(QString::fromStdWString(name));
  if (setup_.filterIndex >= 0 && setup_.filterIndex < type_->count()) type_->setCurrentIndex(setup_.filterIndex);
  type_->setVisible(type_->count() > 0);

  connect(up, &QToolButton::clicked, this, [this] { openFolder(parentOf(folder_)); });
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) { pick(item); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { activate(item); });
  connect(name_, &QLineEdit::returnPressed, this, [this] { tryAccept(); });
  connect(type_, &QComboBox::currentIndexChanged, this, [this] { relist(); });
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] { tryAccept(); });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  name_->setText(shown(setup_.name));
  if (!setup_.name.empty()) {
    picked_ = setup_.name;
    pickedText_ = name_->text();
  }
  openFolder(setup_.folder);
  name_->setFocus();
  resize(720, 460);
}

void FileChooser::openFolder(const std::wstring& folder) {
  folder_ = nearestFolder(folder);
  place_->setText(shown(folder_));
  relist();
}

bool FileChooser::matchesFilter(const std::wstring& name) const {
  const int index = type_->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= setup_.filters.size()) return true;
  const std::wstring& patterns = setup_.filters[static_cast<std::size_t>(index)].second;
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(L';', start);
    if (end == std::wstring::npos) end = patterns.size();
    const std::wstring pattern = patterns.substr(start, end - start);
    if (pattern == L"*.*" || globMatches(pattern.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

void FileChooser::relist() {
  std::vector<DirectoryEntry> listed;
  listDirectory(pathToBytes(folder_), listed);
  entries_.clear();
  for (const DirectoryEntry& entry : listed) {
    std::wstring name = pathFromBytes(entry.name);
    if (name.front() == L'.' || (!entry.directory && !matchesFilter(name))) continue;
    entries_.push_back({std::move(name), entry.directory});
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.directory != b.directory) return a.directory;
    return lessByName(shown(a.name), shown(b.name));
  });
  const QSignalBlocker quiet(list_);
  list_->clear();
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* item = new QListWidgetItem(entries_[i].directory ? folderIcon : fileIcon, shown(entries_[i].name), list_);
    item->setData(Qt::UserRole, static_cast<qulonglong>(i));
  }
}

void FileChooser::pick(QListWidgetItem* item) {
  if (item == nullptr) return;
  const Entry& entry = entries_.at(item->data(Qt::UserRole).toULongLong());
  if (entry.directory) return;
  picked_ = entry.name;
  pickedText_ = item->text();
  name_->setText(pickedText_);
}

void FileChooser::activate(QListWidgetItem* item) {
  if (item == nullptr) return;
  const Entry& entry = entries_.at(item->data(Qt::UserRole).toULongLong());
  if (entry.directory) {
    openFolder(join(folder_, entry.name));
    return;
  }
  pick(item);
  tryAccept();
}

std::wstring FileChooser::typedPath() const {
  const QString text = name_->text();
  if (text.isEmpty()) return {};
  if (text == pickedText_ && !picked_.empty()) return picked_.front() == L'/' ? picked_ : join(folder_, picked_);
  const std::wstring typed = text.toStdWString();
  return typed.front() == L'/' ? typed : join(folder_, typed);
}

bool FileChooser::acceptable(std::wstring& path) {
  if (!setup_.save) {
    if (typeOf(path) == PathType::File) return true;
    QMessageBox::warning(this, windowTitle(),
                         toolkit("%1\nFile not found.\nPlease verify the correct file name was given.")
                             .arg(shown(path)));
    return false;
  }
  if (!setup_.defaultExtension.empty() && !hasExtension(path)) path += L'.' + setup_.defaultExtension;
  if (typeOf(parentOf(path)) != PathType::Directory) {
    QMessageBox::warning(this, windowTitle(),
                         toolkit("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                             .arg(shown(parentOf(path))));
    return false;
  }
  if (!setup_.overwritePrompt || typeOf(path) == PathType::None) return true;
  return QMessageBox::warning(this, windowTitle(),
                              toolkit("%1 already exists.\nDo you want to replace it?").arg(shown(path)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void FileChooser::tryAccept() {
  std::wstring path = typedPath();
  if (path.empty()) {
    if (QListWidgetItem* item = list_->currentItem()) activate(item);
    return;
  }
  if (typeOf(path) == PathType::Directory) {
    openFolder(path);
    name_->clear();
    return;
  }
  if (!acceptable(path)) return;
  chosen_ = std::move(path);
  accept();
}

}  // namespace Platform::Ui
