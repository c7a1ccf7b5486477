// The menu bar's titles and the File menu: its items, keys, histories,
// outputs and the ways out.
#include <filesystem>
#include <fstream>

#include "edit/edit_service.h"
#include "menu/menu_fixture.h"
#include "platform/ui/message_box.h"
#include "plugin/output_service.h"
#include "system/text.h"
#include "undo/undo_service.h"
#include "window/window_service.h"

namespace MenuTest {
namespace {

namespace fs = std::filesystem;

using FileMenuTest = ProgramFixture;

TEST_F(FileMenuTest, TheBarHoldsFiveMenusAndTheFileMenuItsItemsAndKeys) {
  std::vector<std::wstring> titles, items;
  std::vector<int> keys;
  runProgram([&] {
    const Ui::HMENU bar = Ui::getMenu(Window::WindowService::Get()->getWindow());
    for (int i = 0; i < Ui::getMenuItemCount(bar); ++i) {
      std::wstring title;
      Ui::getMenuString(bar, static_cast<Ui::UINT>(i), &title, Ui::MF_BYPOSITION);
      titles.push_back(title);
    }
    items = texts(topMenu(0));
    for (const wchar_t* name : {L"ファイル:プロジェクトを新規作成", L"ファイル:プロジェクトを開く", L"ファイル:プロジェクトを保存",
                                L"ファイル:プロジェクトを別名で保存", L"ファイル:AVIファイル出力",
                                L"ファイル:プロジェクトを保存して終了", L"ファイル:終了", L"ファイル:最近使ったプロジェクト"})
      keys.push_back(defaultKey(name));
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"ファイル", L"編集", L"表示", L"設定", L"その他"}));
  const std::vector<std::wstring> expected = {
      L"プロジェクトを新規作成", L"プロジェクトを開く", L"最近使ったプロジェクト>", L"バックアップしたプロジェクト>", L"-",
      L"プロジェクトを保存", L"プロジェクトを別名で保存", L"-", L"ファイル出力>", L"  AVIファイル出力",
      L"  PNGファイル出力", L"  JPEGファイル出力", L"  連番ファイル出力", L"-", L"プロジェクトを保存して終了", L"終了"};
  EXPECT_EQ(items, expected);
  // The outputs are commands without a key; the history submenu is none.
  EXPECT_EQ(keys, (std::vector<int>{0x404E, 0x404F, 0x4053, 0x6053, 0, 0, 0, -1}));
}

TEST_F(FileMenuTest, TheHistoriesListNewestFirstWhenTheMenuOpensAndReopenAProject) {
  std::vector<std::wstring> recent, backups;
  std::wstring loaded;
  const fs::path first = folders_.install() / "a.tvp2", second = folders_.install() / "b.tvp2";
  runProgram([&] {
    Edit::EditService* edit = Edit::EditService::Get();
    ASSERT_TRUE(edit->saveProject(first.wstring(), true));
    ASSERT_TRUE(edit->saveProject(second.wstring(), true));
    edit->projectHistory.paths = {second.wstring(), first.wstring()};
    backups = texts(topMenu(0));  // before the menu opens: empty lists
    Window::WindowService::Get()->refreshMenus();
    for (const std::wstring& line : texts(topMenu(0)))
      if (line.rfind(L"  &", 0) == 0) recent.push_back(line);
    choose(0, L"&2 " + first.wstring());
    loaded = edit->project.path;
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(recent, (std::vector<std::wstring>{L"  &1 " + second.wstring(), L"  &2 " + first.wstring()}));
  EXPECT_EQ(loaded, first.wstring());
}

// A project restored from the backup list has no path of its own: Save
// asks for a name, starting at the project the backup was made from, an
// export starts elsewhere than the backup folder, and nothing is written
// there.
TEST_F(FileMenuTest, ARestoredBackupIsSavedOnlyWhereTheUserChooses) {
  const fs::path project = folders_.install() / "films" / "work.tvp2";
  fs::create_directories(project.parent_path());
  std::wstring backup, restored = L"(not restored)";
  std::vector<std::wstring> backupsBefore;
  runProgram([&] {
    Edit::EditService* edit = Edit::EditService::Get();
    edit->project.path = project.wstring();
    ASSERT_TRUE(edit->saveCurrentProject());
    edit->backupHistory.autoBackupProject();
    backup = edit->backupHistory.getPath(0);
    Window::WindowService::Get()->refreshMenus();
    choose(0, L"&1 " + backup);
    restored = edit->project.path;
    script().fileAnswers.push_back(std::nullopt);
    choose(0, L"プロジェクトを保存");
    script().fileAnswers.push_back(std::nullopt);
    choose(0, L"PNGファイル出力");
  });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(restored, L"");
  ASSERT_EQ(script().fileDialogs.size(), 2u);
  EXPECT_TRUE(script().fileDialogs[0].save);
  EXPECT_EQ(script().fileDialogs[0].file, project.wstring());
  const fs::path backups = fs::path(backup).parent_path();
  EXPECT_NE(fs::path(script().fileDialogs[1].initialFolder), backups) << "the export starts elsewhere";
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 1);
}

TEST_F(FileMenuTest, SaveAsksForANameOnceAndCancellingSavesNothing) {
  std::size_t dialogs = 0;
  bool savedAfterCancel = true;
  std::wstring path;
  const fs::path target = folders_.install() / "saved.tvp2";
  runProgram([&] {
    script().fileAnswers.push_back(std::nullopt);
    choose(0, L"プロジェクトを保存");
    dialogs = script().fileDialogs.size();
    savedAfterCancel = !Edit::EditService::Get()->project.path.empty();
    script().fileAnswers.push_back(target.wstring());
    choose(0, L"プロジェクトを別名で保存");
    path = Edit::EditService::Get()->project.path;
  });
  EXPECT_EQ(dialogs, 1u);
  EXPECT_TRUE(script().fileDialogs.at(0).save);
  EXPECT_FALSE(savedAfterCancel);
  EXPECT_EQ(path, target.wstring());
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(FileMenuTest, SavingOverAProjectAnotherInstanceSavedAsksAndCancelKeepsItsWork) {
  const fs::path file = folders_.install() / "shared.tvp2";
  std::string theirs, afterCancel, afterOk;
  runProgram([&] {
    Edit::EditService* edit = Edit::EditService::Get();
    ASSERT_TRUE(edit->saveProject(file.wstring(), true));
    ASSERT_TRUE(edit->loadProject(file.wstring(), false, true));
    // The other instance saves its edit; this one has work of its own.
    std::ofstream(file, std::ios::app | std::ios::binary) << "[x]\r\n";
    theirs = TestSupport::readFile(file);
    ::Undo::UndoService::Get()->modified = true;
    script().boxAnswers.push_back(2);
    choose(0, L"プロジェクトを保存");
    afterCancel = TestSupport::readFile(file);
    script().boxAnswers.push_back(1);
    choose(0, L"プロジェクトを保存");
    afterOk = TestSupport::readFile(file);
  });
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(script().boxes.size(), 2u);
  for (const Ui::ShownBox& box : script().boxes) {
    EXPECT_EQ(box.text,
              L"プロジェクトファイルが他のアプリケーションで変更されています\n上書きすると、その変更は失われます\n上書きしますか？");
    EXPECT_EQ(box.type, Ui::MB_OKCANCEL | Ui::MB_ICONWARNING);
  }
  EXPECT_EQ(afterCancel, theirs);
  EXPECT_NE(afterOk, theirs);
  EXPECT_EQ(afterOk.find("[x]"), std::string::npos);
}

TEST_F(FileMenuTest, OpenAsksAboutUnsavedWorkThenLoadsTheChosenFile) {
  const fs::path file = folders_.install() / "open.tvp2";
  std::wstring filter, loaded, keptAfterNo;
  runProgram([&] {
    Edit::EditService* edit = Edit::EditService::Get();
    ASSERT_TRUE(edit->saveProject(file.wstring(), true));
    edit->project.path.clear();
    ::Undo::UndoService::Get()->modified = true;
    script().boxAnswers.push_back(2);  // cancel: keep the work, no dialog
    choose(0, L"プロジェクトを開く");
    keptAfterNo = edit->project.path;
    EXPECT_TRUE(script().fileDialogs.empty());
    script().boxAnswers.push_back(1);
    script().fileAnswers.push_back(file.wstring());
    choose(0, L"プロジェクトを開く");
    ASSERT_EQ(script().fileDialogs.size(), 1u);
    filter = script().fileDialogs[0].filter;
    loaded = edit->project.path;
  });
  EXPECT_TRUE(keptAfterNo.empty());
  EXPECT_NE(filter.find(L"ProjectFile (*.tvp2)"), std::wstring::npos) << System::toUtf8(filter);
  EXPECT_EQ(loaded, file.wstring());
}

TEST_F(FileMenuTest, SaveAndQuitWithACancelledSaveStillClosesThroughTheQuestion) {
  runProgram([&] {
    ::Undo::UndoService::Get()->modified = true;
    script().fileAnswers.push_back(std::nullopt);  // the save dialog is cancelled
    script().boxAnswers.push_back(1);              // the discard question: OK
    choose(0, L"プロジェクトを保存して終了");
  });
  std::size_t questions = 0;
  for (const Ui::ShownBox& box : script().boxes) questions += box.text.find(L"破棄") != std::wstring::npos ? 1 : 0;
  EXPECT_GE(questions, 1u);
  EXPECT_EQ(script().fileDialogs.size(), 1u);
}

TEST_F(FileMenuTest, AnOutputItemStartsThatPluginsOutput) {
  std::size_t dialogs = 0;
  runProgram([&] {
    script().fileAnswers.push_back(std::nullopt);  // the output's save dialog
    choose(0, L"PNGファイル出力");
    dialogs = script().fileDialogs.size();
  });
  EXPECT_EQ(dialogs, 1u);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace MenuTest
