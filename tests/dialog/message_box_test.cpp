#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "dialog/installed_ui.h"
#include "dialog/message_box.h"
#include "dialog_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/synthetic_input.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/neighbours.h"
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

// A box that comes on its own (told, as a failure posted from a render
// is) while a box, a dialog or a question is open would open inside its
// loop and cover it: it waits until that is answered, and shows at once
// when nothing is open.
TEST_F(MessageBoxTest, AToldBoxWaitsForEveryOpenBoxDialogAndQuestion) {
  const System::Installer errorBox(System::neighbours().showError, &Dialog::showErrorBox);
  const auto fail = [] { System::Notice::tellError(L"failed"); };
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"confirmation", [] { Dialog::showConfirm(L"消しますか"); }},
      {"box that asks", [] { Dialog::askBox(L"上書きしますか", L"出力", Ui::MB_OKCANCEL); }},
      {"error box", [] { Dialog::showError(L"another"); }},
      {"dialog", [] {
         Ui::dialogBox(nullptr, L"dialog", [](Ui::HDIALOG, Ui::UINT, Ui::WPARAM, Ui::LPARAM) { return false; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::Ui::resetDialogScript();
    std::size_t whileOpen = 0;
    const auto inside = [&] {
      fail();
      Platform::UiThread::dispatchPosted();
      whileOpen = script().boxes.size();
    };
    // A dialog is not among the boxes.
    const std::size_t opened = c.name == std::string("dialog") ? 0u : 1u;
    if (opened == 1) {
      script().boxActions = {inside};
    } else {
      play([&](Ui::HDIALOG) { inside(); });
    }
    c.open();
    EXPECT_EQ(whileOpen, opened) << "a box opened inside";
    EXPECT_EQ(script().boxes.size(), opened) << "shown before the code that opened it went on";
    Platform::UiThread::dispatchPosted();
    ASSERT_EQ(script().boxes.size(), opened + 1);
    EXPECT_EQ(script().boxes.back().text, L"failed");
  }
  fail();
  EXPECT_EQ(script().boxes.size(), 2u) << "nothing open: shown at once";
}

// Boxes told while one is up, of two kinds and some twice: the same text
// is shown once, and each kind in one box that says how many there are,
// names the first three and ends with the lines they share; the log names
// each.
TEST_F(MessageBoxTest, ToldBoxesThatWaitTogetherAreShownOnePerKind) {
  const System::Installer errorBox(System::neighbours().showError, &Dialog::showErrorBox);
  TestSupport::LogCapture log;
  script().boxActions = {[] {
    for (int i = 1; i <= 5; ++i)
      for (int twice = 0; twice < 2; ++twice)
        System::Notice::tellError(L"読み込めません\nLayer" + std::to_wstring(i) + L"\n上限: 1 MB");
    System::Notice::tellError(L"別の失敗\nLayer9");
  }};
  System::Notice::tellError(L"first");
  Platform::UiThread::dispatchPosted();
  Platform::UiThread::dispatchPosted();
  ASSERT_EQ(script().boxes.size(), 3u);
  EXPECT_EQ(script().boxes[1].text,
            L"読み込めません\n件数: 5\nLayer1\nLayer2\nLayer3\nほか: 2\n上限: 1 MB\nひとつずつの内容はログにあります");
  EXPECT_EQ(script().boxes[2].text, L"別の失敗\nLayer9");
  std::size_t named = 0;
  for (const auto& entry : log.entries())
    named += entry.message.find("読み込めません\nLayer") != std::string::npos ? 1 : 0;
  EXPECT_EQ(named, 5u);
}

// Each failure told is logged in its own words as it is told, once
// however often it is told while it waits, so that none waiting when the
// program ends is lost; its box is logged once as it is shown, and a box
// that tells a thousand says so in its one line.
TEST_F(MessageBoxTest, EachToldFailureIsLoggedAsToldAndItsBoxOnceAsShown) {
  const System::Installer errorBox(System::neighbours().showError, &Dialog::showErrorBox);
  struct Case {
    const char* name;
    int failures;
    std::string shown;  // the box's line begins so
  };
  const Case cases[] = {
      {"one", 1, "show error dialog.\nfailed\nLayer0"},
      {"a thousand", 1000, "show error dialog.\nfailed\n件数: 1000\nLayer0\nLayer1\nLayer2\nほか: 997\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::Ui::resetDialogScript();
    TestSupport::LogCapture log;
    const auto lines = [&](const std::string& start) {
      std::size_t count = 0;
      for (const auto& entry : log.entries()) count += entry.message.starts_with(start) ? 1 : 0;
      return count;
    };
    {
      const System::Notice::Question asking;
      for (int twice = 0; twice < 2; ++twice)
        for (int i = 0; i < c.failures; ++i) System::Notice::tellError(L"failed\nLayer" + std::to_wstring(i));
      Platform::UiThread::dispatchPosted();
      EXPECT_TRUE(script().boxes.empty()) << "shown over the question";
      EXPECT_EQ(lines("failed\nLayer"), static_cast<std::size_t>(c.failures)) << "each in its own words, once";
      EXPECT_EQ(lines("show error dialog."), 0u) << "logged as shown while it waits";
    }
    Platform::UiThread::dispatchPosted();
    ASSERT_EQ(script().boxes.size(), 1u);
    EXPECT_EQ(lines("failed\nLayer"), static_cast<std::size_t>(c.failures));
    EXPECT_EQ(lines("show error dialog."), 1u);
    EXPECT_EQ(lines(c.shown), 1u);
  }
}

// A box told while a press is held waits for it, and for what the press
// set going (the preview of a drag's last value) once the hand is off;
// that holds it a few seconds at most, however long the preview takes. A
// new press holds the next box again.
TEST_F(MessageBoxTest, WhatAPressSetGoingHoldsAToldBoxAFewSecondsAfterTheHandIsOff) {
  const System::Installer errorBox(System::neighbours().showError, &Dialog::showErrorBox);
  System::Notice::WayHold press = System::Notice::holdWay();
  System::Notice::tellError(L"failed\nLayer1");
  System::Notice::WayHold preview = System::Notice::holdWayFurther();
  ASSERT_TRUE(preview);
  press.reset();
  Platform::UiThread::dispatchPosted();
  EXPECT_TRUE(script().boxes.empty()) << "shown while the preview the press asked for is drawn";
  // The preview is never drawn; the loop turns as the user's does.
  const auto turnUntil = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Platform::UiThread::dispatchTimers();
      Platform::UiThread::dispatchPosted();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  turnUntil([&] { return !script().boxes.empty(); });
  EXPECT_EQ(script().boxes.size(), 1u) << "held for as long as the preview";
  EXPECT_FALSE(System::Notice::holdWayFurther()) << "the way is free: nothing holds it further";

  press = System::Notice::holdWay();
  System::Notice::tellError(L"failed\nLayer2");
  Platform::UiThread::dispatchPosted();
  EXPECT_EQ(script().boxes.size(), 1u) << "shown while a press is held";
  press.reset();
  preview.reset();
  Platform::UiThread::dispatchPosted();
  Platform::UiThread::dispatchPosted();
  EXPECT_EQ(script().boxes.size(), 2u);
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
