// The explorer view over a temporary folder tree: the order of its entries,
// folder jumps by path and by double click, the Desktop for missing
// folders, refreshing when a file appears, and its settings with their
// fall-backs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/explorer_control.h"
#include "input_fixture.h"
#include "system/ini_file.h"
#include "system/text.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Control::ExplorerControl;

class ExplorerTest : public WindowTest::InputFixture {
 protected:
  ExplorerTest() {
    std::filesystem::create_directories(temp_ / "b");
    std::filesystem::create_directories(temp_ / "A" / "inner");
    for (const char* name : {"file10.txt", "file2.txt", "File1.txt"}) TestSupport::writeFile(temp_ / name, "x");
    TestSupport::writeFile(temp_ / "A" / "deep.txt", "xyz");
  }
  void set(const char* key, const std::string& value) { ini_.getValue("Explorer", key).text = value; }
  std::string get(const char* key) { return ini_.getValue("Explorer", key).text; }
  std::unique_ptr<ExplorerControl> make() {
    auto made = std::make_unique<ExplorerControl>(
        container_, 10, 10, 500, 300, "Explorer", ini_,
        std::vector<std::wstring>{ExplorerControl::kName, ExplorerControl::kSize, ExplorerControl::kDateModified});
    made->onNavigated = [this](ExplorerControl& e) { navigated_.push_back(e.folderPath); };
    container_.updateLayout();
    return made;
  }
  static std::vector<std::wstring> names(const ExplorerControl& e) {
    std::vector<std::wstring> list;
    for (const ExplorerControl::Entry& entry : e.entries) list.push_back(entry.name);
    return list;
  }
  std::wstring wide(const std::filesystem::path& p) { return System::toWide(p.string()); }

  TestSupport::TempDir temp_;
  System::IniFile ini_;
  Window::Rect host_{0, 0, 800, 600};
  Window::WindowControlContainer container_{&host_, &host_, 200};
  std::vector<std::wstring> navigated_;
};

TEST_F(ExplorerTest, ListsFoldersFirstInLogicalOrderAndFollowsJumps) {
  set("FolderPath", temp_.path().string());
  auto explorer = make();
  EXPECT_EQ(names(*explorer), (std::vector<std::wstring>{L"A", L"b", L"File1.txt", L"file2.txt", L"file10.txt"}));
  EXPECT_EQ(navigated_, std::vector<std::wstring>{wide(temp_.path())});

  // Names descending: folders still first.
  explorer->sortColumn = ExplorerControl::kName;
  explorer->sortDirection = -1;
  explorer->saveSetting();
  explorer->loadSetting();
  EXPECT_EQ(names(*explorer), (std::vector<std::wstring>{L"b", L"A", L"file10.txt", L"file2.txt", L"File1.txt"}));

  EXPECT_TRUE(explorer->browseTo(wide(temp_ / "A")));
  EXPECT_EQ(names(*explorer), (std::vector<std::wstring>{L"inner", L"deep.txt"}));
  EXPECT_EQ(explorer->sortDirection, -1) << "the view's settings go along";
  EXPECT_EQ(navigated_.back(), wide(temp_ / "A"));
}

TEST_F(ExplorerTest, ADoubleClickOpensAFolder) {
  set("FolderPath", temp_.path().string());
  auto explorer = make();
  ASSERT_EQ(explorer->entries.front().name, L"A");
  // Below the header row: the first entry.
  const std::int32_t y = 10 + explorer->rowHeight() * 3 / 2;
  navigated_.clear();
  for (int i = 0; i < 2; ++i) {
    S::mouseMove(window(), 20, y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, 20, y);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, 20, y);
  }
  EXPECT_EQ(navigated_, std::vector<std::wstring>{wide(temp_ / "A")});
  EXPECT_EQ(names(*explorer), (std::vector<std::wstring>{L"inner", L"deep.txt"}));
}

TEST_F(ExplorerTest, AFileThatAppearsShowsAtTheNextRefresh) {
  set("FolderPath", temp_.path().string());
  auto explorer = make();
  EXPECT_FALSE(explorer->refresh());
  TestSupport::writeFile(temp_ / "file3.txt", "new");
  EXPECT_TRUE(explorer->refresh());
  EXPECT_EQ(names(*explorer),
            (std::vector<std::wstring>{L"A", L"b", L"File1.txt", L"file2.txt", L"file3.txt", L"file10.txt"}));
}

TEST_F(ExplorerTest, MissingFoldersShowTheDesktopAndBadColumnsTheDefaults) {
  struct Case {
    const char* name;
    std::string folder, num, list, widths;
    std::vector<std::int32_t> shownWidths;
  };
  const Case cases[] = {
      {"stored columns", temp_.path().string(), "2", "Size,Name", "50,0", {50, 200}},
      {"two widths for three keys", "", "3", "Name,Size,DateModified", "10,20", {200, 80, 140}},
      {"an unknown key", (temp_ / "gone").string(), "1", "Colour", "10", {200, 80, 140}},
      {"a width that is no number", temp_.path().string(), "1", "Name", "wide", {200, 80, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("FolderPath", c.folder);
    set("ColumnNum", c.num);
    set("ColumnList", c.list);
    set("ColumnWidth", c.widths);
    navigated_.clear();
    auto explorer = make();
    std::vector<std::int32_t> widths;
    for (const ExplorerControl::Column& column : explorer->columns) widths.push_back(column.width);
    EXPECT_EQ(widths, c.shownWidths);
    const bool exists = c.folder == temp_.path().string();
    EXPECT_EQ(explorer->folderPath, exists ? wide(temp_.path()) : ExplorerControl::desktopPath());
  }
  // Destroying writes the view back.
  set("FolderPath", temp_.path().string());
  set("ColumnNum", "0");
  auto explorer = make();
  explorer->columns[0].width = 321;
  explorer.reset();
  EXPECT_EQ(get("ColumnNum"), "3");
  EXPECT_EQ(get("ColumnList"), "Name,Size,DateModified");
  EXPECT_EQ(get("ColumnWidth"), "321,80,140");
  EXPECT_EQ(get("FolderPath"), temp_.path().string());
}

}  // namespace
