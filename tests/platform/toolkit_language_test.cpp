// The toolkit's own texts on the offscreen display: a file dialog and a
// message box that are open while the language changes speak the new one,
// by every way a language can be named, and an unknown name leaves the
// toolkit's English.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/toolkit_language.h"

namespace {

using namespace Platform::Ui;

TEST(ToolkitLanguage, OpenDialogsAndBoxesSpeakTheInterfaceLanguage) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application application;
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QMessageBox box(QMessageBox::Question, QStringLiteral("Tavren Montax2"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  dialog.show();
  box.show();
  struct Case {
    const wchar_t* language;
    bool installed;
    const char* title;
    const char* cancel;
  };
  for (const Case& c : {Case{L"Japanese", true, "開く", "キャンセル"}, Case{L"English", true, "Open", "Cancel"},
                        Case{L"German", true, "Öffnen", "Abbrechen"}, Case{L"日本語", true, "開く", "キャンセル"},
                        Case{L"de", true, "Öffnen", "Abbrechen"}, Case{L"Klingonish", false, "Open", "Cancel"},
                        Case{L"", false, "Open", "Cancel"}}) {
    SCOPED_TRACE(QString::fromStdWString(c.language).toStdString());
    EXPECT_EQ(setToolkitLanguage(c.language), c.installed);
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')).toStdString(), c.cancel);
  }
}

}  // namespace
