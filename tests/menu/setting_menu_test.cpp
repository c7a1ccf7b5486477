// The Setting and Etc menus, the backup dialog, and the menus rebuilt in
// another language.
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "dialog/backup_dialog.h"
#include "dialog/dialog_template.h"
#include "edit/edit_service.h"
#include "menu/menu_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "system/file_name.h"
#include "system/text.h"
#include "system/translate_service.h"
#include "system/version.h"
#include "window/shortcut_manager.h"
#include "window/window_service.h"

namespace MenuTest {
namespace {

namespace fs = std::filesystem;

constexpr int kSetting = 3;
constexpr int kEtc = 4;

using SettingMenuTest = ProgramFixture;

TEST_F(SettingMenuTest, EveryItemOpensItsDialogUnderItsOwnTitle) {
  std::vector<std::wstring> items, titles;
  std::vector<int> keys;
  runProgram([&] {
    items = texts(topMenu(kSetting));
    for (const std::wstring& item : items) {
      keys.push_back(defaultKey(L"設定:" + item));
      choose(kSetting, item);
    }
    titles = script().dialogTitles;
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(titles, items);
  EXPECT_EQ(keys, std::vector<int>(14, 0));
}

TEST_F(SettingMenuTest, EtcItemsAreNoKeyboardCommands) {
  std::vector<std::wstring> items, opened;
  std::size_t commands = 0;
  runProgram([&] {
    items = texts(topMenu(kEtc));
    for (const Window::Shortcut& shortcut : Window::ShortcutManager::Get()->commands)
      commands += shortcut.name.rfind(L"その他:", 0) == 0 ? 1 : 0;
    choose(kEtc, L"プラグイン情報");
    choose(kEtc, L"スクリプト情報");
    choose(kEtc, L"言語ファイルフォルダ");
    choose(kEtc, L"アプリケーションデータフォルダ");
    choose(kEtc, L"Tavren Montax2 ウェブサイト");
    choose(kEtc, L"バージョン情報");
    opened = script().shellOpened;
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(items.size(), 18u);
  EXPECT_EQ(items[3], L"アプリケーションデータ>");
  EXPECT_EQ(commands, 0u);
  EXPECT_EQ(script().dialogTitles, (std::vector<std::wstring>{L"プラグイン情報", L"スクリプト情報"}));
  // The folder items open the folders themselves, as '/' paths that exist.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2], System::kProgramWebSite);
  EXPECT_EQ(fs::path(opened[0]), folders_.appData() / "Language");
  EXPECT_EQ(fs::path(opened[1]), folders_.appData());
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(opened[i].find(L'\\'), std::wstring::npos) << fs::path(opened[i]);
    EXPECT_TRUE(fs::is_directory(fs::path(opened[i]))) << fs::path(opened[i]);
  }
}

// The plugin and script lists are taller than the free area of common
// screens: each opens wholly on the screen, its list shorter, its OK button
// seen.
template <int Width, int Height>
class ScreenOf : public ProgramFixture {
 protected:
  ScreenOf() : ProgramFixture(Width, Height) {}

  void expectTheInformationListsOnTheScreen() {
    std::vector<std::pair<Ui::RECT, Ui::RECT>> placed;  // the dialog, its OK button
    runProgram([&] {
      for (const wchar_t* item : {L"プラグイン情報", L"スクリプト情報"}) {
        script().dialogActions.push_back([&](Ui::HDIALOG d) {
          Ui::RECT dialog{}, ok{};
          Ui::getDialogRect(d, &dialog);
          Ui::getControlScreenRect(Ui::findControl(d, Dialog::kOkButtonId), &ok);
          placed.emplace_back(dialog, ok);
          Ui::pressEscape(d);
        });
        choose(kEtc, item);
      }
    });
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(placed.size(), 2u);
    for (const auto& [dialog, ok] : placed) {
      EXPECT_GE(dialog.left, 0);
      EXPECT_GE(dialog.top, 0);
      EXPECT_LE(dialog.right, Width);
      EXPECT_LE(dialog.bottom, Height);
      EXPECT_GT(ok.top, dialog.top);
      EXPECT_LE(ok.bottom, dialog.bottom);
      EXPECT_GT(dialog.bottom - dialog.top, Height / 2) << "the list gave up no more than it had to";
    }
  }
};
using SmallScreenMenuTest = ScreenOf<1280, 720>;
using FullHdScreenMenuTest = ScreenOf<1920, 1080>;

TEST_F(SmallScreenMenuTest, ThePluginAndScriptListsOpenWhollyOnTheScreen) {
  expectTheInformationListsOnTheScreen();
}
TEST_F(FullHdScreenMenuTest, ThePluginAndScriptListsOpenWhollyOnTheScreen) {
  expectTheInformationListsOnTheScreen();
}

// Where no program opens folders, a folder item says so and names the
// folder, so the user can go there; a folder that is not there is told
// apart. A folder that opens says nothing.
TEST_F(SettingMenuTest, AFolderThatNothingOpensIsNamedInABox) {
  std::wstring figures = L"%Figure%";
  runProgram([&] {
    System::FileName::expandVariable(figures);
    fs::remove_all(fs::path(figures));
    script().shellAnswers = {true, false, false};
    choose(kEtc, L"ログファイルフォルダ");
    choose(kEtc, L"言語ファイルフォルダ");
    choose(kEtc, L"図形ファイルフォルダ");
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(script().shellOpened.size(), 3u);
  const std::vector<Ui::ShownBox>& boxes = script().boxes;
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, L"フォルダを開くプログラムが見つかりませんでした\n" + script().shellOpened[1]);
  EXPECT_EQ(boxes[1].text, L"フォルダが見つかりませんでした\n" + script().shellOpened[2]);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(boxes[i].caption, L"Tavren Montax2");
    EXPECT_EQ(boxes[i].type & 0xF0, Ui::MB_ICONWARNING);
  }
  EXPECT_EQ(fs::path(script().shellOpened[2]), fs::path(figures));
}

// The opener gives up on a folder while the version box is up (its loop
// turns): the box that names the folder opens after it, never inside it.
TEST_F(SettingMenuTest, AFolderThatNothingOpensIsToldNeverInsideAnotherBox) {
  std::size_t inside = 0, whileAsked = 0;
  runProgram([&] {
    script().shellAnswers = {false};
    script().boxActions = {[&] {
      const std::size_t before = script().boxes.size();
      Platform::UiThread::dispatchPosted();
      inside = script().boxes.size() - before;
    }};
    choose(kEtc, L"言語ファイルフォルダ");
    choose(kEtc, L"バージョン情報");
    whileAsked = script().boxes.size();
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(inside, 0u) << "a box opened inside the version box";
  EXPECT_EQ(whileAsked, 1u);
  ASSERT_EQ(script().shellOpened.size(), 1u);
  const std::vector<Ui::ShownBox>& boxes = script().boxes;
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, L"フォルダを開くプログラムが見つかりませんでした\n" + script().shellOpened[0]);
  EXPECT_EQ(boxes[1].type & 0xF0, Ui::MB_ICONWARNING);
}

TEST_F(SettingMenuTest, LoweringTheBackupMaximumDropsTheOldestBackupsAtOnce) {
  std::vector<std::wstring> kept;
  std::size_t onDisk = 0;
  bool timer = true;
  runProgram([&] {
    Edit::EditService& edit = *Edit::EditService::Get();
    const fs::path folder = folders_.appData() / "backups";
    fs::create_directories(folder);
    edit.backupHistory.paths.clear();
    for (int i = 0; i < 10; ++i) {
      const fs::path file = folder / ("AutoBackup" + std::to_string(i) + ".tvp2");
      std::ofstream(file) << "x";
      edit.backupHistory.paths.push_back(file.wstring());
    }
    script().dialogActions.push_back([](Ui::HDIALOG dialog) {
      // The fields in order: resume, auto backup, interval, backup maximum,
      // history maximum.
      std::vector<Ui::HCONTROL> fields;
      for (Ui::HCONTROL c : Ui::dialogControls(dialog))
        if (Ui::getControlClass(c) == L"Edit" || Ui::getControlClass(c) == L"ComboBox") fields.push_back(c);
      ASSERT_EQ(fields.size(), 5u);
      Ui::chooseEntry(fields[1], 0);
      Ui::typeText(fields[3], L"3");
      Ui::clickControl(Ui::findControl(dialog, Dialog::kOkButtonId));
    });
    choose(kSetting, L"バックアップ履歴の設定");
    kept = edit.backupHistory.paths;
    for (const auto& entry : fs::directory_iterator(folder)) onDisk += entry.is_regular_file() ? 1 : 0;
    timer = edit.backupHistory.isTimerRunning();
  });
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_NE(kept[0].find(L"AutoBackup0"), std::wstring::npos);
  EXPECT_EQ(onDisk, 3u);
  EXPECT_FALSE(timer);
}

TEST_F(SettingMenuTest, ALanguageFileRebuildsTitlesItemsAndKeyNames) {
  std::wstring folder = L"%Language%/";
  System::FileName::expandVariable(folder);
  fs::create_directories(fs::path(folder));
  std::ofstream(fs::path(folder) / "English.tvl2") << "[Menu]\nファイル=File\nプロジェクトを保存=Save project\n";
  const fs::path dropped = folders_.install() / "German.tvl2";
  std::ofstream(dropped) << "[Menu]\nファイル=Datei\nプロジェクトを保存=Projekt speichern\n"
                         << "[Message]\n言語ファイルを設定しました=Sprachdatei gesetzt\n";
  std::vector<std::wstring> english, german;
  std::vector<int> keys;
  runProgram([&] {
    const auto snapshot = [](std::vector<std::wstring>& into) {
      std::wstring title;
      Ui::getMenuString(Ui::getMenu(Window::WindowService::Get()->getWindow()), 0, &title, Ui::MF_BYPOSITION);
      into.push_back(title);
      into.push_back(texts(topMenu(0)).at(5));
    };
    Translate::TranslateService* translation = Translate::TranslateService::Get();
    translation->language = L"English";
    translation->reload();
    snapshot(english);
    keys.push_back(defaultKey(L"File:Save project"));
    keys.push_back(defaultKey(L"ファイル:プロジェクトを保存"));
    translation->registerLanguageFile(dropped.wstring());
    snapshot(german);
    keys.push_back(defaultKey(L"Datei:Projekt speichern"));
    keys.push_back(defaultKey(L"File:Save project"));
    translation->language.clear();
    translation->reload();
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(english, (std::vector<std::wstring>{L"File", L"Save project"}));
  EXPECT_EQ(german, (std::vector<std::wstring>{L"Datei", L"Projekt speichern"}));
  EXPECT_EQ(keys, (std::vector<int>{0x4053, -1, 0x4053, -1}));
  bool noticed = false;
  for (const Ui::ShownBox& box : script().boxes) noticed = noticed || box.text == L"Sprachdatei gesetzt";
  EXPECT_TRUE(noticed);
}

}  // namespace
}  // namespace MenuTest
