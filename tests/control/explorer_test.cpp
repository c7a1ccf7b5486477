// The explorer over a temporary folder tree: the order of its entries,
// folder jumps by path, by double click and through the folder tree, the
// Desktop for missing folders, refreshing when a file or folder appears,
// the view modes and icon sizes chosen from its menu as drawn, sorting and
// column widths from the header, dragging files out onto a window, and its
// settings with their fall-backs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "control/explorer_control.h"
#include "control/widget_paint.h"
#include "input_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/dialog_test.h"
#include "system/file.h"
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
    Ui::resetDialogScript();
  }
  ~ExplorerTest() override {
    Ui::resetDialogScript();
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
  void click(std::int32_t x, std::int32_t y, Ui::UINT button = Ui::WM_LBUTTONDOWN) {
    advance(1000);  // never a double click
    S::mouseMove(window(), x, y);
    S::mousePress(window(), button, x, y);
    S::mouseRelease(window(), button, x, y);
  }
  // The window point of a tree row's name and of the middle of a list cell.
  static Ui::POINT treeRow(ExplorerControl& e, std::int32_t row) {
    return {10 + e.listLeft() - 20, 10 + (row - e.tree.scrollRow) * e.rowHeight() + e.rowHeight() / 2};
  }
  static Ui::POINT cellMiddle(ExplorerControl& e, std::int32_t index) {
    const Control::ExplorerLayout::Cell c = e.layout().cell(index, e.scrollLine);
    return {10 + e.listLeft() + c.x + c.width / 2, 10 + c.y + c.height / 2};
  }
  static std::vector<std::wstring> treeNames(const ExplorerControl& e) {
    std::vector<std::wstring> list;
    for (const Control::FolderTree::Node* node : e.tree.rows()) list.push_back(node->name);
    return list;
  }

  TestSupport::TempDir temp_;
  // The tree's home root: the temporary folder, so that only it is
  // expanded and read again, not a shared folder that others change.
  TestSupport::ScopedEnv home_{"HOME", temp_.path().string()};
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
  const std::int32_t x = 10 + explorer->listLeft() + 20, y = 10 + explorer->rowHeight() * 3 / 2;
  navigated_.clear();
  for (int i = 0; i < 2; ++i) {
    S::mouseMove(window(), x, y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, x, y);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, x, y);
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

TEST_F(ExplorerTest, TheTreeShowsTheWayToTheFolderAndOpensFoldersItShows) {
  set("FolderPath", (temp_ / "A" / "inner").string());
  auto explorer = make();
  ASSERT_NE(explorer->tree.current, nullptr);
  EXPECT_EQ(explorer->tree.current->path, temp_ / "A" / "inner");
  // Below the temporary folder: A expanded down to inner, then b.
  const std::vector<std::wstring> rows = treeNames(*explorer);
  const auto at = std::find(rows.begin(), rows.end(), wide(temp_.path().filename()));
  ASSERT_NE(at, rows.end());
  const auto base = at - rows.begin();
  EXPECT_EQ(std::vector<std::wstring>(at, at + 4), (std::vector<std::wstring>{wide(temp_.path().filename()), L"A", L"inner", L"b"}));
  const std::int32_t depth = explorer->tree.rows()[static_cast<std::size_t>(base)]->depth;
  EXPECT_EQ(explorer->tree.rows()[static_cast<std::size_t>(base + 2)]->depth, depth + 2);

  // The current row is marked, the others not (the tree's last column).
  const std::int32_t edge = 10 + explorer->listLeft() - 2;
  const std::int32_t current = explorer->tree.currentRow();
  EXPECT_EQ(pixel(edge, treeRow(*explorer, current).y), WindowTest::styleColor("ButtonBodySelect"));
  EXPECT_EQ(pixel(edge, treeRow(*explorer, current + 1).y), WindowTest::styleColor("Background"));

  // A click on b's name opens it; one on A's arrow folds A.
  navigated_.clear();
  const Ui::POINT b = treeRow(*explorer, static_cast<std::int32_t>(base) + 3);
  click(b.x, b.y);
  EXPECT_EQ(navigated_, std::vector<std::wstring>{wide(temp_ / "b")});
  EXPECT_EQ(explorer->tree.current->path, temp_ / "b");
  const Ui::POINT a = treeRow(*explorer, static_cast<std::int32_t>(base) + 1);
  click(10 + (depth + 1) * ExplorerControl::kTreeIndent + 3, a.y);
  EXPECT_EQ(treeNames(*explorer)[static_cast<std::size_t>(base) + 2], L"b");
  EXPECT_EQ(explorer->folder, temp_ / "b") << "folding opens nothing";

  // A new folder shows at the next refresh.
  std::filesystem::create_directories(temp_ / "c2");
  std::filesystem::create_directories(temp_ / "c10");
  EXPECT_TRUE(explorer->refresh());
  const std::vector<std::wstring> after = treeNames(*explorer);
  EXPECT_EQ(std::vector<std::wstring>(after.begin() + base + 1, after.begin() + base + 5),
            (std::vector<std::wstring>{L"A", L"b", L"c2", L"c10"}));
  EXPECT_EQ(explorer->tree.current->path, temp_ / "b");
  EXPECT_FALSE(explorer->refresh());
}

TEST_F(ExplorerTest, EachViewOfTheMenuDrawsItsIconsAtItsSizeAndIsKept) {
  TestSupport::writeFile(temp_ / "clip.avi", "x");
  set("FolderPath", temp_.path().string());
  auto explorer = make();
  const std::uint32_t folderColour = WindowTest::styleColor("ObjectAudioFilterSelect");
  for (const ExplorerControl::ViewChoice& choice : ExplorerControl::kViewChoices) {
    SCOPED_TRACE(System::toUtf8(choice.label));
    Ui::dialogScript().menuAnswers.push_back(std::wstring(choice.label));
    click(400, 200, Ui::WM_RBUTTONDOWN);
    EXPECT_EQ(explorer->viewMode, choice.mode);
    EXPECT_EQ(explorer->iconSize, choice.iconSize);
    const Control::ExplorerLayout view = explorer->layout();
    EXPECT_EQ(view.icon, choice.mode == Control::FVM_ICON || choice.mode >= Control::FVM_TILE ? choice.iconSize : 16);
    // Every cell is found where it is drawn.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(explorer->entries.size()); ++i) {
      const Ui::POINT middle = cellMiddle(*explorer, i);
      EXPECT_EQ(view.hit(middle.x - 10 - explorer->listLeft(), middle.y - 10, 0, 7), i);
    }
    // The icon's middle: entry 0 is the folder A, entry 2 the movie, entry 3 the plain file File1.txt.
    const auto iconMiddle = [&](std::int32_t index) {
      const Control::ExplorerLayout::Cell c = view.cell(index, 0);
      const std::int32_t x0 = 10 + explorer->listLeft() + c.x, y0 = 10 + c.y;
      if (view.mode == Control::FVM_ICON) return Ui::POINT{x0 + c.width / 2, y0 + 4 + view.icon / 2};
      if (view.mode >= Control::FVM_TILE) return Ui::POINT{x0 + 4 + view.icon / 2, y0 + c.height / 2};
      return Ui::POINT{x0 + 2 + view.icon / 2, y0 + c.height / 2};
    };
    const Ui::POINT folder = iconMiddle(0), movie = iconMiddle(2), file = iconMiddle(3);
    EXPECT_EQ(pixel(folder.x, folder.y), folderColour);
    // Only what the control shows (the largest icons show one cell).
    const auto shown = [](Ui::POINT p) { return p.x < 500 && p.y < 300; };
    if (shown(file)) {
      EXPECT_EQ(pixel(file.x, file.y), WindowTest::styleColor("ButtonBody"));
    }
    if (shown(movie)) {
      EXPECT_NE(pixel(movie.x, movie.y), WindowTest::styleColor("ButtonBody")) << "the film strip";
    }
    // The icon is as wide as its size: 30 pixels right of the middle is
    // still the folder only from 96 pixels on.
    if (view.mode == Control::FVM_ICON) {
      EXPECT_EQ(pixel(folder.x + 30, folder.y) == folderColour, choice.iconSize >= 96);
    }
  }
  ASSERT_EQ(Ui::dialogScript().menus.size(), 8u);
  EXPECT_EQ(Ui::dialogScript().menus[0].front(), L"特大アイコン");
  explorer->setView(Control::FVM_TILE, 0);
  EXPECT_EQ(explorer->layout().icon, 16) << "a size below the smallest shows the smallest";
  explorer->setView(99, 48);
  EXPECT_EQ(explorer->layout().mode, Control::FVM_DETAILS) << "an unknown mode shows details";
  explorer->setView(Control::FVM_ICON, 96);
  explorer.reset();
  EXPECT_EQ(get("FolderViewMode"), "1");
  EXPECT_EQ(get("FolderIconSize"), "96");
}

TEST_F(ExplorerTest, TheHeaderSortsByItsColumnsAndItsEdgesSetTheirWidths) {
  TestSupport::writeFile(temp_ / "big.txt", std::string(5000, 'x'));
  set("FolderPath", temp_.path().string());
  auto explorer = make();
  const std::int32_t header = 10 + explorer->rowHeight() / 2;
  const std::int32_t left = 10 + explorer->listLeft();
  const std::int32_t sizeColumn = left + explorer->columns[0].width + 10;
  click(sizeColumn, header);
  EXPECT_EQ(explorer->sortColumn, ExplorerControl::kSize);
  EXPECT_EQ(names(*explorer), (std::vector<std::wstring>{L"A", L"b", L"File1.txt", L"file2.txt", L"file10.txt", L"big.txt"}));
  click(sizeColumn, header);
  EXPECT_EQ(explorer->sortDirection, -1);
  EXPECT_EQ(names(*explorer).at(2), L"big.txt");

  // The name column's right edge dragged 40 pixels to the right.
  const std::int32_t edge = left + explorer->columns[0].width;
  advance(1000);
  S::mouseMove(window(), edge, header);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, edge, header);
  S::mouseMove(window(), edge + 40, header, S::None, true);
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, edge + 40, header);
  EXPECT_EQ(explorer->columns[0].width, 240);
  EXPECT_EQ(explorer->sortDirection, -1) << "the edge is no header click";
  explorer.reset();
  EXPECT_EQ(get("ColumnWidth"), "240,80,140");
  EXPECT_EQ(get("SortColumn"), "Size");
  EXPECT_EQ(get("SortDirection"), "-1");
}

// The headers speak the interface's language: in Japanese each column's
// title is drawn as a file of that name is drawn in the name column (the
// same extent and about the same ink), not as its English key.
TEST_F(ExplorerTest, TheHeadersAreDrawnInTheInterfacesLanguage) {
  const std::vector<std::wstring> titles{L"名前", L"サイズ", L"更新日時"};
  std::filesystem::create_directories(temp_ / "titles");
  for (const std::wstring& title : titles) TestSupport::writeFile(temp_ / "titles" / System::toUtf8(title), "x");
  set("FolderPath", (temp_ / "titles").string());
  auto explorer = make();
  ASSERT_EQ(explorer->viewMode, Control::FVM_DETAILS);
  const Control::ExplorerLayout view = explorer->layout();
  struct Ink {
    std::int32_t width = 0, height = 0, count = 0;
  };
  // The extent of what stands out from the region's right middle pixel
  // (the text; not the shades of the ground).
  const auto ink = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const std::uint32_t ground = pixel(x1 - 1, (y0 + y1) / 2);
    const auto standsOut = [&](std::uint32_t c) {
      int difference = 0;
      for (int shift = 0; shift < 24; shift += 8)
        difference += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF));
      return difference > 90;
    };
    std::int32_t left = x1, right = -1, top = y1, bottom = -1, count = 0;
    for (std::int32_t y = y0; y < y1; ++y)
      for (std::int32_t x = x0; x < x1; ++x) {
        if (!standsOut(pixel(x, y))) continue;
        ++count;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    return Ink{right - left + 1, bottom - top + 1, count};
  };
  std::int32_t columnX = 10 + explorer->listLeft();
  for (std::size_t k = 0; k < titles.size(); ++k) {
    SCOPED_TRACE(System::toUtf8(titles[k]));
    const std::int32_t width = explorer->columns[k].width;
    const Ink header = ink(columnX + 2, 10, columnX + width - 2, 10 + view.top - 2);
    columnX += width;
    const auto found = std::find_if(explorer->entries.begin(), explorer->entries.end(),
                                    [&](const ExplorerControl::Entry& e) { return e.name == titles[k]; });
    ASSERT_NE(found, explorer->entries.end());
    const Control::ExplorerLayout::Cell c = view.cell(static_cast<std::int32_t>(found - explorer->entries.begin()), 0);
    const std::int32_t x0 = 10 + explorer->listLeft() + c.x, y0 = 10 + c.y;
    const Ink name = ink(x0 + 2 + view.icon + 4, y0, x0 + explorer->columns[0].width - 2, y0 + c.height);
    ASSERT_GT(name.count, 20);
    EXPECT_NEAR(header.width, name.width, 1);
    EXPECT_NEAR(header.height, name.height, 1);
    EXPECT_NEAR(header.count, name.count, name.count / 5);
  }
}

// Names that are not UTF-8 keep their bytes: a CP932 name ("テスト" in the
// legacy code page) is drawn as its reading, a Latin-1 one with U+FFFD for
// the byte that does not read, each as a UTF-8 name of that text would be;
// the Latin-1 folder opens, and its file drags out by its own bytes.
TEST_F(ExplorerTest, NamesThatAreNotUtf8AreShownOpenedAndDraggedAsThemselves) {
  const std::string legacy = "\x83\x65\x83X\x83g.txt", latin = "caf\xE9";
  const std::filesystem::path odd = temp_ / "odd", plain = temp_ / "plain";
  for (const auto& [folder, file, sub] : {std::tuple{odd, legacy, latin},
                                          std::tuple{plain, std::string("テスト.txt"), std::string("caf\uFFFD")}}) {
    std::filesystem::create_directories(folder / sub);
    TestSupport::writeFile(folder / file, "x");
    TestSupport::writeFile(folder / sub / legacy, "y");
  }
  // The rows as drawn: the folder, then the file.
  set("FolderPath", odd.string());
  auto explorer = make();
  ASSERT_EQ(explorer->entries.size(), 2u);
  const auto rows = [&] {
    std::vector<std::uint32_t> drawn;
    for (std::int32_t index : {0, 1}) {
      const Control::ExplorerLayout::Cell c = explorer->layout().cell(index, 0);
      for (std::int32_t y = 10 + c.y; y < 10 + c.y + c.height; ++y)
        for (std::int32_t x = 10 + explorer->listLeft() + c.x; x < 10 + explorer->listLeft() + c.x + 180; ++x)
          drawn.push_back(pixel(x, y));
    }
    return drawn;
  };
  const std::vector<std::uint32_t> oddRows = rows();
  ASSERT_TRUE(explorer->browseTo(wide(plain)));
  EXPECT_EQ(rows(), oddRows) << "not drawn as the names they read as";

  ASSERT_TRUE(explorer->browseTo(System::fromNativePath(odd.string())));
  const Ui::POINT folder = cellMiddle(*explorer, 0);
  for (int i = 0; i < 2; ++i) {
    S::mouseMove(window(), folder.x, folder.y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, folder.x, folder.y);
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, folder.x, folder.y);
  }
  EXPECT_EQ(System::nativePath(explorer->folderPath), (odd / latin).string()) << "the folder did not open";
  ASSERT_EQ(explorer->entries.size(), 1u);

  Ui::dialogScript().dragAnswers.push_back(std::nullopt);
  const Ui::POINT file = cellMiddle(*explorer, 0);
  advance(1000);
  S::mouseMove(window(), file.x, file.y);
  S::mousePress(window(), Ui::WM_LBUTTONDOWN, file.x, file.y);
  S::mouseMove(window(), file.x + 30, file.y + 30, S::None, true);
  Platform::UiThread::dispatchPosted();
  S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, file.x + 30, file.y + 30);
  ASSERT_EQ(Ui::dialogScript().drags.size(), 1u);
  ASSERT_EQ(Ui::dialogScript().drags[0].size(), 1u);
  EXPECT_EQ(System::nativePath(Ui::dialogScript().drags[0][0]), (odd / latin / legacy).string());

  // The folder open last is stored by its own bytes, and opens again.
  explorer.reset();
  EXPECT_EQ(get("FolderPath"), (odd / latin).string());
  explorer = make();
  EXPECT_EQ(System::nativePath(explorer->folderPath), (odd / latin).string());
}

TEST_F(ExplorerTest, SelectedFilesDragOutOntoAWindowThatTakesThem) {
  set("FolderPath", temp_.path().string());
  auto explorer = make();
  WindowTest::Probe taker(log_, "taker", {600, 400, 100, 100}, 300);
  taker.acceptsDrop = taker.takesDrops = true;
  // The drag runs while the button is still held, as under a user's hand:
  // the explorer's press must not keep the drop from the window under it.
  const auto drag = [&](std::int32_t index) {
    const Ui::POINT from = cellMiddle(*explorer, index);
    advance(1000);
    S::mouseMove(window(), from.x, from.y);
    S::mousePress(window(), Ui::WM_LBUTTONDOWN, from.x, from.y);
    S::mouseMove(window(), from.x + 30, from.y + 30, S::None, true);
    Platform::UiThread::dispatchPosted();
    S::mouseRelease(window(), Ui::WM_LBUTTONDOWN, from.x + 30, from.y + 30);
  };
  Ui::dialogScript().dragAnswers.push_back(Ui::DragDropAnswer{window(), {650, 450}});
  drag(2);
  EXPECT_EQ(explorer->selection, (std::set<std::wstring>{L"File1.txt"}));
  EXPECT_EQ(taker.droppedFiles, std::vector<std::wstring>{wide(temp_ / "File1.txt")});
  // A folder drags as its path too; a cancelled drag drops nothing.
  taker.droppedFiles.clear();
  drag(0);
  ASSERT_EQ(Ui::dialogScript().drags.size(), 2u);
  EXPECT_EQ(Ui::dialogScript().drags[1], std::vector<std::wstring>{wide(temp_ / "A")});
  EXPECT_TRUE(taker.droppedFiles.empty());
  // A click on empty space clears the selection, so nothing drags.
  click(10 + explorer->listLeft() + 20, 290);
  EXPECT_TRUE(explorer->selection.empty());
}

}  // namespace
