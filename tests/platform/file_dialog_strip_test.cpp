// The save dialog's settings strip on the offscreen display: where its button
// and text sit against the dialog's own Save button as the dialog is resized,
// and the text read again after a press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/file_dialog_strip.h"

namespace {

using namespace Platform::Ui;

class CountingStrip final : public FileDialogStrip {
 public:
  std::wstring buttonText() override { return L"設定"; }
  std::wstring text() override { return L"圧縮 " + std::to_wstring(presses); }
  void pressed(HWND) override { ++presses; }
  int presses = 0;
};

QPoint inDialog(const QWidget& widget, const QWidget& dialog) { return widget.mapTo(&dialog, QPoint(0, 0)); }

FileDialogSetup saving() {
  FileDialogSetup setup;
  setup.save = true;
  return setup;
}

}  // namespace

TEST(FileDialogStrip, KeepsToTheSaveButtonAndReadsItsTextAgainAfterAPress) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application application;
  FileChooser dialog(nullptr, saving());
  CountingStrip strip;
  attachFileDialogStrip(dialog, strip);
  dialog.show();
  const auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  const QPushButton* save = box->button(QDialogButtonBox::Save);
  ASSERT_NE(save, nullptr);
  const auto* row = dialog.findChild<QWidget*>(QStringLiteral("settingStrip"));
  ASSERT_NE(row, nullptr);
  auto* button = row->findChild<QPushButton*>();
  const auto* text = row->findChild<QLabel*>();
  ASSERT_TRUE(button != nullptr && text != nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("設定"));
  EXPECT_EQ(button->font(), save->font());
  EXPECT_EQ(text->font(), save->font());
  for (const int width : {640, 900, 720}) {
    dialog.resize(width, 480);
    QApplication::processEvents();
    SCOPED_TRACE(width);
    EXPECT_EQ(inDialog(*button, dialog).x(), inDialog(*save, dialog).x());
    EXPECT_GT(inDialog(*button, dialog).y(), inDialog(*save, dialog).y());
    EXPECT_EQ(button->size(), save->size());
    EXPECT_EQ(row->height(), save->height() + 16);
    EXPECT_EQ(text->height(), save->height());
    EXPECT_EQ(text->x(), 0);
    EXPECT_EQ(text->x() + text->width(), button->x() - 8);
  }
  EXPECT_EQ(text->text(), QStringLiteral("圧縮 0"));
  button->click();
  EXPECT_EQ(strip.presses, 1);
  EXPECT_EQ(text->text(), QStringLiteral("圧縮 1"));
}

// A settings press that fails (a plugin faulting in its settings) must not
// pass through the dialog's event loop: the dialog closes as cancelled and
// the failure comes out where the dialog was opened.
TEST(FileDialogStrip, AFailedPressClosesTheDialogAndIsRethrownAfterwards) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application application;
  struct FailingStrip final : FileDialogStrip {
    std::wstring buttonText() override { return L"設定"; }
    std::wstring text() override { return L""; }
    void pressed(HWND) override { throw std::runtime_error("settings faulted"); }
  } strip;
  FileChooser dialog(nullptr, saving());
  attachFileDialogStrip(dialog, strip);
  dialog.show();
  auto* button = dialog.findChild<QWidget*>(QStringLiteral("settingStrip"))->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  EXPECT_NO_THROW(button->click());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_THROW(rethrowFileDialogStripError(dialog), std::runtime_error);
  EXPECT_NO_THROW(rethrowFileDialogStripError(dialog));
}
