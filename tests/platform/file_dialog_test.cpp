// The open and save dialogs shown for real on the offscreen display, driven
// with keys as a user drives them: a folder and a file whose names are not
// UTF-8 are listed, entered and chosen, and the path given back names the
// file that exists, byte for byte; a save starts in such a folder and keeps
// its bytes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/codepage.h"
#include "platform/os/file.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/message_box.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform::Ui;

// Bytes of names no UTF-8 reader takes.
const std::string kFolder = "clips\xff";
const std::string kFile = "take\xfe.wav";

class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setDialogTestMode(false);
    fs::create_directories(folder());
    std::ofstream(folder() / kFile, std::ios::binary) << "RIFF";
    std::ofstream(folder() / "plain.txt", std::ios::binary) << "x";
  }
  ~FileDialogTest() override { setDialogTestMode(true); }

  fs::path folder() const { return dir_.path() / kFolder; }
  static std::wstring wide(const fs::path& path) { return Platform::pathFromBytes(path.native()); }

  // Runs the steps one after another on the dialog shown, each once the
  // loop has turned; a dialog left open after them is cancelled.
  static void drive(std::vector<std::function<void(QDialog&)>> steps) {
    auto* remaining = new std::vector<std::function<void(QDialog&)>>(std::move(steps));
    auto* next = new std::function<void()>;
    *next = [remaining, next] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || remaining->empty()) {
        if (dialog != nullptr) dialog->reject();
        delete remaining;
        delete next;
        return;
      }
      const auto step = std::move(remaining->front());
      remaining->erase(remaining->begin());
      step(*dialog);
      QTimer::singleShot(0, *next);
    };
    QTimer::singleShot(0, *next);
  }
  // The entries the dialog's file list shows.
  static std::vector<std::wstring> listed(QDialog& dialog) {
    std::vector<std::wstring> texts;
    auto* list = dialog.findChild<QListWidget*>();
    for (int i = 0; list != nullptr && i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdWString());
    return texts;
  }
  // Enter on the entry that shows the name, as the user presses it; false
  // when no list of the dialog shows it.
  static bool enterOn(QDialog& dialog, const std::string& bytes) {
    const QString text = QString::fromStdWString(Platform::pathToDisplay(Platform::pathFromBytes(bytes)));
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
      const QModelIndexList found =
          view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
      if (found.isEmpty() || !view->isVisible()) continue;
      view->setFocus();
      view->setCurrentIndex(found.front());
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(view, &press);
      return true;
    }
    return false;
  }
  // The name typed into the name field (the one that can be written in),
  // then Enter.
  static void typeName(QDialog& dialog, const QString& text) {
    QLineEdit* name = nullptr;
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
      if (!field->isReadOnly() && field->isVisible()) name = field;
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(name, &press);
  }

  Application application_;
  TestSupport::TempDir dir_;
};

TEST_F(FileDialogTest, AFileInAFolderWhoseNamesAreNotUtf8IsListedAndChosenWithItsBytes) {
  std::vector<std::wstring> atStart, inFolder;
  bool folderShown = false, fileShown = false;
  drive({[&](QDialog& d) {
           atStart = listed(d);
           folderShown = enterOn(d, kFolder);
         },
         [&](QDialog& d) {
           inFolder = listed(d);
           fileShown = enterOn(d, kFile);
         }});
  OpenFileName name;
  name.filter = std::wstring(L"WaveFile (*.wav)\0*.wav\0AllFile (*.*)\0*.*\0\0", 42);
  name.initialFolder = wide(dir_.path());
  ASSERT_TRUE(getOpenFileName(name));
  EXPECT_TRUE(folderShown && fileShown);
  EXPECT_EQ(atStart.size(), 1u) << "the folder, though its name is not UTF-8";
  EXPECT_EQ(inFolder.size(), 1u) << "the wave file, not the text";
  EXPECT_EQ(Platform::pathToBytes(name.file), (folder() / kFile).native());
  EXPECT_EQ(Platform::getPathType(Platform::pathToBytes(name.file)), Platform::PathType::File);
}

TEST_F(FileDialogTest, ASaveStartsInSuchAFolderAndKeepsItsBytes) {
  std::vector<std::wstring> shown;
  drive({[&](QDialog& d) {
    shown = listed(d);
    typeName(d, QStringLiteral("cut"));
  }});
  OpenFileName name;
  name.filter = std::wstring(L"AviFile (*.avi)\0*.avi\0\0", 23);
  name.defaultExtension = L"avi";
  name.flags = OFN_OVERWRITEPROMPT;
  name.file = wide(folder() / "new.avi");
  ASSERT_TRUE(getSaveFileName(name));
  EXPECT_TRUE(shown.empty()) << "no AVI file there";
  EXPECT_EQ(Platform::pathToBytes(name.file), (folder() / "cut.avi").native()) << "in the folder it started in";
}

}  // namespace
