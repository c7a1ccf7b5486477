#include <functional>
#include <stdexcept>
#include <string>

#include "dialog/installed_ui.h"
#include "dialog/message_box.h"
#include "dialog_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/synthetic_input.h"
#include "system/notice.h"
#include "window/tooltip.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;
using MessageBoxTest = DialogFixture;

TEST_F(MessageBoxTest, BoxesWithoutWindowServiceAreTaskModalWithTheProgramTitle) {
  EXPECT_TRUE(Ui::isDialogTestMode());
  Dialog::showError(L"file %s is 100%% broken", L"a.avi");
  Dialog::showError("narrow %d", 5);
  Dialog::showException(std::runtime_error("boom"));
  ASSERT_EQ(script().boxes.size(), 3u);
  EXPECT_EQ(script().boxes[0].text, L"file a.avi is 100% broken");
  EXPECT_EQ(script().boxes[0].caption, L"Tavren Montax2");
  EXPECT_EQ(script().boxes[0].type, 0x2010u);
  EXPECT_FALSE(script().boxes[0].owned);
  EXPECT_EQ(script().boxes[1].text, L"narrow 5");
  EXPECT_EQ(script().boxes[2].caption, L"Tavren Montax2 [2.0beta12] : Application Exception");
}

TEST_F(MessageBoxTest, ConfirmationIsTrueOnlyForOk) {
  script().boxAnswers = {Ui::IDOK, Ui::IDCANCEL};
  EXPECT_TRUE(Dialog::showConfirm(L"消しますか"));
  EXPECT_FALSE(Dialog::showConfirm(L"消しますか"));
  // Without a scripted answer the box is cancelled, never left open.
  EXPECT_FALSE(Dialog::showConfirm(L"消しますか"));
  ASSERT_EQ(script().boxes.size(), 3u);
  EXPECT_EQ(script().boxes[0].type, 0x2031u);
  // The installed hooks ask the same box.
  script().boxAnswers = {Ui::IDOK};
  EXPECT_TRUE(Dialog::commandDialogs()->showConfirm(L"保存しますか"));
}

// A box that comes on its own while the user is asked something (a failing
// script's) would cover the question: it waits for the answer, and shows
// at once when nothing is asked.
TEST_F(MessageBoxTest, ABoxThatComesWhileAQuestionIsOpenWaitsForTheAnswer) {
  const auto fail = [] { System::Notice::afterQuestions([] { Dialog::showError(L"failed"); }); };
  const std::function<bool()> questions[] = {
      [] { return Dialog::showConfirm(L"消しますか"); },
      [] { return Dialog::askBox(L"上書きしますか", L"出力", Ui::MB_OKCANCEL) == Ui::IDOK; },
  };
  for (const auto& ask : questions) {
    Platform::Ui::resetDialogScript();
    std::size_t whileAsked = 0;
    script().boxAnswers = {Ui::IDOK};
    script().boxActions = {[&] {
      fail();
      whileAsked = script().boxes.size();
    }};
    EXPECT_TRUE(ask());
    EXPECT_EQ(whileAsked, 1u) << "a box covered the question";
    EXPECT_EQ(script().boxes.size(), 1u) << "shown before the code that asked had its answer";
    Platform::UiThread::dispatchPosted();
    ASSERT_EQ(script().boxes.size(), 2u);
    EXPECT_EQ(script().boxes[1].text, L"failed");
  }
  fail();
  EXPECT_EQ(script().boxes.size(), 3u);
}

TEST_F(MessageBoxTest, OpenDialogCutsThePathAndPicksTheFilterByExtension) {
  const std::wstring filter(L"Video\0*.avi;*.mp4\0Audio\0*.wav;*.mp3\0\0", 38);
  std::wstring longPath = L"/tmp";
  while (longPath.size() < 300) longPath += L"/abcdefghi";
  longPath.resize(300);
  script().fileAnswers = {std::nullopt, std::wstring(L"/tmp/b.wav")};
  std::wstring path = longPath;
  EXPECT_FALSE(Dialog::showOpenFileDialog(path, filter));
  EXPECT_EQ(path, longPath);
  path = L"/tmp/a.MP3";
  EXPECT_TRUE(Dialog::showOpenFileDialog(path, filter));
  EXPECT_EQ(path, L"/tmp/b.wav");
  ASSERT_EQ(script().fileDialogs.size(), 2u);
  EXPECT_EQ(script().fileDialogs[0].file, longPath.substr(0, 259));
  EXPECT_FALSE(script().fileDialogs[0].save);
  EXPECT_EQ(script().fileDialogs[1].filterIndex, 2);
  EXPECT_EQ(script().fileDialogs[1].defaultExtension, L"wav");
}

TEST_F(MessageBoxTest, RefusedFileNameShowsTheSameDialogAgainEmpty) {
  const std::wstring filter(L"Project\0*.tvp2\0\0", 16);
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save);
    Ui::resetDialogScript();
    script().fileAnswers = {std::wstring(L"/tmp/x.tvp2")};
    // 400 bytes in one name: no file system takes it.
    std::wstring path = L"/tmp/" + std::wstring(200, L'\u00e9') + L".tvp2";
    const bool chosen = save ? Dialog::showSaveFileDialog(path, filter, L"保存", nullptr, true, Ui::OFN_OVERWRITEPROMPT)
                             : Dialog::showOpenFileDialog(path, filter);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, L"/tmp/x.tvp2");
    ASSERT_EQ(script().fileDialogs.size(), 1u);
    EXPECT_EQ(script().fileDialogs[0].file, L"");
    EXPECT_EQ(script().fileDialogs[0].save, save);
  }
}

TEST_F(MessageBoxTest, ProjectSaveDialogAsksOverwriteAndAddsTheExtension) {
  script().fileAnswers = {std::wstring(L"/tmp/p.tvp2")};
  std::wstring path = L"/tmp/old.tvp2";
  const std::wstring filter(L"Project\0*.tvp2\0\0", 16);
  ASSERT_TRUE(Dialog::projectDialogs()->showSaveFileDialog(path, filter));
  EXPECT_EQ(path, L"/tmp/p.tvp2");
  ASSERT_EQ(script().fileDialogs.size(), 1u);
  EXPECT_TRUE(script().fileDialogs[0].save);
  EXPECT_EQ(script().fileDialogs[0].flags, 0x80080Eu);
  EXPECT_EQ(script().fileDialogs[0].defaultExtension, L"tvp2");
}

TEST_F(MessageBoxTest, TheEditCommandsMenuRunsTheChosenItemAndTheirTooltipShowsAtThePointer) {
  Edit::CommandUi& ui = *Dialog::commandDialogs();
  std::vector<std::wstring> ran;
  const auto fill = [&](Edit::CommandMenu& menu) {
    menu.insertItem(L"標準", [&] { ran.push_back(L"標準"); }, true);
    menu.insertSeparator();
    menu.insertItem(L"無効", [&] { ran.push_back(L"無効"); }, false);
  };
  Platform::UiThread::post([&] {
    // A greyed item does not run and leaves the menu open.
    Ui::Synthetic::chooseMenuItemText(L"無効");
    Ui::Synthetic::chooseMenuItemText(L"標準");
  });
  ui.showPopupMenu(fill);
  EXPECT_EQ(ran, std::vector<std::wstring>{L"標準"});

  ui.showToolTipAtCursor(L"Scene 1");
  EXPECT_TRUE(Window::ToolTips::isShown());
  EXPECT_EQ(Window::ToolTips::getText(), L"Scene 1");
  // No mouse service: nothing holds the mouse.
  EXPECT_FALSE(ui.isMouseCaptured());
}

}  // namespace
}  // namespace DialogTest
