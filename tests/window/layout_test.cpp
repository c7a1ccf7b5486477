// The docked layout: the default placements at 1920 x 1080, the pixel
// rectangles and what is drawn between them, hiding and showing, and the
// placement menu's commands.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/text.h"
#include "window_fixture.h"

namespace {

using Window::WindowBrushSet;
using WindowTest::DefaultWindows;
using WindowTest::StandIn;
using WindowTest::styleColor;

constexpr float kEps = 1e-5f;

void expectPlacement(const Window::WindowClient& client, float left, float top, float right, float bottom) {
  SCOPED_TRACE(client.windowId);
  EXPECT_NEAR(client.edge(Window::EdgeLeft), left, kEps);
  EXPECT_NEAR(client.edge(Window::EdgeTop), top, kEps);
  EXPECT_NEAR(client.edge(Window::EdgeRight), right, kEps);
  EXPECT_NEAR(client.edge(Window::EdgeBottom), bottom, kEps);
}

// Records a menu as lines: "text" for items ("-" greyed, "*" checked), "|"
// for separators, sub-menus indented.
class RecordingMenu : public Window::MenuBuilder {
 public:
  explicit RecordingMenu(std::vector<std::string>* lines, std::string indent = "")
      : lines_(lines), indent_(std::move(indent)) {}
  void insertItem(const std::wstring& text, std::function<void()> command, ItemState state) override {
    lines_->push_back(indent_ + (state.enabled ? "" : "-") + (state.checked ? "*" : "") + narrow(text));
    commands[text] = std::move(command);
  }
  void insertSeparator() override { lines_->push_back(indent_ + "|"); }
  MenuBuilder& insertSubMenu(const std::wstring& text) override {
    lines_->push_back(indent_ + narrow(text) + ":");
    subMenus_.push_back(std::make_unique<RecordingMenu>(lines_, indent_ + "  "));
    return *subMenus_.back();
  }
  void checkSubMenuEntry(const MenuBuilder&) override {}
  // The command of an item, in this menu or its sub-menus.
  std::function<void()> command(const std::wstring& text) {
    if (commands.count(text) != 0) return commands[text];
    for (const auto& sub : subMenus_)
      if (auto found = sub->command(text)) return found;
    return {};
  }
  std::map<std::wstring, std::function<void()>> commands;

 private:
  static std::string narrow(const std::wstring& text) { return System::toUtf8(text); }
  std::vector<std::string>* lines_;
  std::string indent_;
  std::vector<std::unique_ptr<RecordingMenu>> subMenus_;
};

class LayoutTest : public WindowTest::WindowFixture {
 protected:
  LayoutTest() {
    startWindows();
    windows_ = std::make_unique<DefaultWindows>();
    service().updateLayout();
  }
  ~LayoutTest() override { windows_.reset(); }
  std::unique_ptr<DefaultWindows> windows_;
};

TEST_F(LayoutTest, DefaultPlacementsGiveTheFiveAreas) {
  const DefaultWindows& w = *windows_;
  expectPlacement(*w.explorer1, 0, 0, 0.2f, 0.7f);
  expectPlacement(*w.sceneList, 0, 0.7f, 0.2f, 1);
  // The hidden colour window takes no share of the right column.
  expectPlacement(*w.objectList, 0.8f, 0, 1, 3.0f / 7.0f);
  expectPlacement(*w.setting, 0.8f, 3.0f / 7.0f, 1, 1);
  expectPlacement(*w.preview, 0.2f, 0, 0.8f, 0.7f);
  // The time and text windows are hidden: layer editing widens.
  expectPlacement(*w.edit, 0.2f, 0.7f, 0.8f, 1);
}

TEST_F(LayoutTest, PixelRectanglesAt1920x1080) {
  EXPECT_EQ(service().layoutWidth, 1923);
  EXPECT_EQ(service().layoutHeight, 1061);
  const DefaultWindows& w = *windows_;
  EXPECT_EQ(w.explorer1->bounds, (Window::Rect{1, 0, 379, 737}));
  EXPECT_EQ(w.preview->bounds, (Window::Rect{385, 0, 1149, 737}));
  // The right column ends one pixel before the client area's edge and the
  // bottom row at the footer.
  EXPECT_EQ(w.objectList->bounds.x + w.objectList->bounds.width, 1919);
  EXPECT_EQ(w.edit->bounds.y + w.edit->bounds.height, 1080 - 24);
  EXPECT_EQ(w.color->bounds, (Window::Rect{65536, 65536, 0, 0}));

  // Clients, separators, frames and the footer as drawn.
  EXPECT_EQ(pixel(100, 100), styleColor("TitleHeader"));
  EXPECT_EQ(pixel(382, 100), styleColor("WindowSeparator"));
  EXPECT_EQ(pixel(380, 100), styleColor("WindowBorder"));  // the explorer's frame
  EXPECT_EQ(pixel(384, 100), styleColor("WindowBorder"));  // the preview's
  EXPECT_EQ(pixel(1919, 100), styleColor("WindowBorder"));  // no separator right of the right column
  EXPECT_EQ(pixel(100, 1070), styleColor("Footer"));
}

TEST_F(LayoutTest, WithEveryClientHiddenTheBackgroundIsFilledAndFramed) {
  for (StandIn* client : windows_->all()) client->setVisible(false);
  service().updateLayout();
  EXPECT_EQ(pixel(500, 500), styleColor("Background"));
  EXPECT_EQ(pixel(0, 500), styleColor("WindowBorder"));
  EXPECT_EQ(pixel(1919, 500), styleColor("WindowBorder"));
  EXPECT_EQ(pixel(500, 1070), styleColor("Footer"));
}

TEST_F(LayoutTest, OutOfRangePlacementsAreClampedAtTheNextLayout) {
  StandIn& log = *windows_->log;
  log.placement.edges = {1.5f, -0.5f, 0.2f, 2.0f};
  service().layoutClients();
  expectPlacement(log, 0.999f, 0, 0.999f, 1);
}

TEST_F(LayoutTest, AnAreaOfClientsWithoutExtentCountsAsATinySquare) {
  DefaultWindows& w = *windows_;
  w.preview->placement.edges = {0.5f, 0.5f, 0.5f, 0.5f};
  service().layoutClients();
  // The top area keeps 0.001 against the 0.3 of the bottom one.
  EXPECT_NEAR(w.preview->edge(Window::EdgeBottom), 0.001f / 0.301f, kEps);
  EXPECT_NEAR(w.edit->edge(Window::EdgeTop), 0.001f / 0.301f, kEps);
}

TEST_F(LayoutTest, HidingTheOnlyClientOfAnAreaGivesItsSpaceAwayAndShowingReopensIt) {
  DefaultWindows& w = *windows_;
  service().toggleClient(*w.preview);
  EXPECT_FALSE(w.preview->isVisible());
  expectPlacement(*w.edit, 0.2f, 0, 0.8f, 1);
  service().toggleClient(*w.preview);
  EXPECT_TRUE(w.preview->isVisible());
  // A strip of its stored height reopens at the top.
  expectPlacement(*w.preview, 0.2f, 0, 0.8f, 0.7f);
  expectPlacement(*w.edit, 0.2f, 0.7f, 0.8f, 1);
}

TEST_F(LayoutTest, ShowingAClientInAnOccupiedAreaCompressesItsNeighbours) {
  DefaultWindows& w = *windows_;
  service().toggleClient(*w.color);  // right column, stored 0.7 to 1
  // The others shrink to 0.7 of the column, the colour window keeps 0.3.
  expectPlacement(*w.objectList, 0.8f, 0, 1, 0.3f);
  expectPlacement(*w.setting, 0.8f, 0.3f, 1, 0.7f);
  expectPlacement(*w.color, 0.8f, 0.7f, 1, 1);
}

// The log (centre), the time and the text window (beside layer editing),
// each shown and hidden again: every other window, the timeline above all,
// gets back the rectangle it had, on the screen as in its placement.
TEST_F(LayoutTest, HidingAShownClientGivesTheOthersTheirSpaceBack) {
  DefaultWindows& w = *windows_;
  for (StandIn* shown : {w.time.get(), w.text.get(), w.log.get()}) {
    SCOPED_TRACE(shown->windowId);
    std::map<StandIn*, Window::Rect> before;
    for (StandIn* client : w.all())
      if (client->isVisible()) before[client] = client->bounds;
    service().toggleClient(*shown);
    ASSERT_TRUE(shown->isVisible());
    const Window::Rect squeezed = w.edit->bounds;
    EXPECT_LT(squeezed.width * squeezed.height, before[w.edit.get()].width * before[w.edit.get()].height);
    // The separator between the shown window and the timeline.
    const bool below = squeezed.y != before[w.edit.get()].y;
    const std::int32_t gapX = below ? squeezed.x + 5 : squeezed.x + squeezed.width + 2;
    const std::int32_t gapY = below ? squeezed.y - 3 : squeezed.y + 5;
    EXPECT_EQ(pixel(gapX, gapY), styleColor("WindowSeparator"));
    service().toggleClient(*shown);
    ASSERT_FALSE(shown->isVisible());
    for (const auto& [client, rect] : before) {
      SCOPED_TRACE(client->windowId);
      EXPECT_EQ(client->bounds, rect);
    }
    // The timeline is drawn over the gap again.
    EXPECT_EQ(pixel(gapX, gapY), styleColor("TitleHeader"));
  }
}

TEST_F(LayoutTest, PlacementMenuListsTheAreasAndTheMovesThatApply) {
  std::vector<std::string> lines;
  RecordingMenu menu(&lines);
  windows_->objectList->addMenuItems(menu);
  const std::vector<std::string> expected = {
      "ウィンドウ配置:", "  左側エリア", "  *右側エリア", "  上側エリア", "  下側エリア", "  中央エリア", "  |",
      "  ウィンドウの移動:", "    -先頭に移動", "    -上に移動", "    下に移動", "    最後に移動", "  |",
      "  ウィンドウを閉じる"};
  EXPECT_EQ(lines, expected);

  // A hidden client has no move or close items.
  lines.clear();
  RecordingMenu hidden(&lines);
  windows_->color->addMenuItems(hidden);
  EXPECT_EQ(lines.size(), 7u);

  // Choosing an area moves the client there with its fractions.
  menu.command(L"中央エリア")();
  EXPECT_EQ(windows_->objectList->placement.area, 4);
}

TEST_F(LayoutTest, MovesWithinAnAreaExchangeOrShiftPlacements) {
  DefaultWindows& w = *windows_;
  // The two exchange their fractions, extents included.
  service().moveClientDown(*w.objectList);
  expectPlacement(*w.setting, 0.8f, 0, 1, 3.0f / 7.0f);
  expectPlacement(*w.objectList, 0.8f, 3.0f / 7.0f, 1, 1);
  service().moveClientDown(*w.objectList);  // already last: nothing
  expectPlacement(*w.objectList, 0.8f, 3.0f / 7.0f, 1, 1);
  service().moveClientUp(*w.objectList);
  expectPlacement(*w.objectList, 0.8f, 0, 1, 3.0f / 7.0f);

  // Three side by side in the bottom area: the last goes first, keeping
  // its width, and the others move right by it.
  service().toggleClient(*w.time);
  service().toggleClient(*w.text);
  std::vector<Window::WindowClient*> row = service().sortedClientsInArea(3);
  ASSERT_EQ(row.size(), 3u);
  Window::WindowClient& last = *row[2];
  const float width = last.edge(Window::EdgeRight) - last.edge(Window::EdgeLeft);
  service().moveClientFirst(last);
  row = service().sortedClientsInArea(3);
  EXPECT_EQ(row[0], &last);
  EXPECT_NEAR(last.edge(Window::EdgeLeft), 0.2f, kEps);
  EXPECT_NEAR(last.edge(Window::EdgeRight), 0.2f + width, kEps);
  service().moveClientLast(last);
  row = service().sortedClientsInArea(3);
  EXPECT_EQ(row[2], &last);
  EXPECT_NEAR(last.edge(Window::EdgeRight), 0.8f, kEps);
}

TEST_F(LayoutTest, PlacementsPersistAcrossRuns) {
  service().moveClientDown(*windows_->objectList);
  service().toggleClient(*windows_->sceneList);
  windows_.reset();
  stopWindows();
  startWindows();
  windows_ = std::make_unique<DefaultWindows>();
  service().updateLayout();
  EXPECT_FALSE(windows_->sceneList->isVisible());
  expectPlacement(*windows_->objectList, 0.8f, 3.0f / 7.0f, 1, 1);
}

}  // namespace

// Clients that name a least size, at the program's first size: a client
// area of 1280 x 720.
class LeastSizeTest : public WindowTest::WindowFixture {
 protected:
  LeastSizeTest() : WindowFixture("w=1280\r\nh=720\r\n") {
    startWindows();
    windows_ = std::make_unique<DefaultWindows>();
    for (StandIn* client : windows_->all()) client->minimumSize = {160, 90};
    windows_->edit->minimumSize = {420, 126};
    windows_->setting->minimumSize = {200, 106};
    windows_->time->minimumSize = {200, 120};
    windows_->text->minimumSize = {200, 96};
    windows_->log->minimumSize = {200, 72};
    service().updateLayout();
  }
  ~LeastSizeTest() override { windows_.reset(); }

  // Every visible client inside the docking area, none over another.
  void expectTiled() {
    const std::vector<StandIn*> all = windows_->all();
    for (const StandIn* a : all) {
      if (!a->isVisible()) continue;
      SCOPED_TRACE(a->windowId);
      const Window::Rect& r = a->bounds;
      EXPECT_TRUE(r.x >= 1 && r.y >= 0 && r.width > 0 && r.height > 0);
      EXPECT_LE(r.x + r.width, 1280 - 1);
      EXPECT_LE(r.y + r.height, 720 - 24);
      for (const StandIn* b : all) {
        if (b == a || !b->isVisible()) continue;
        const Window::Rect& o = b->bounds;
        EXPECT_TRUE(r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y || o.y + o.height <= r.y)
            << b->windowId;
      }
    }
  }

  std::unique_ptr<DefaultWindows> windows_;
};

// The log, the time and the text window shown one after the other, then
// the colour window: where the window has room for every least size, each
// client keeps its own (the timeline three layers high and wide enough to
// work in), the others giving way; hidden again, the layout is what it was.
TEST_F(LeastSizeTest, ShownWindowsLeaveEveryClientItsLeastSize) {
  DefaultWindows& w = *windows_;
  std::map<StandIn*, Window::Rect> before;
  for (StandIn* client : w.all()) before[client] = client->bounds;
  const std::vector<StandIn*> shown = {w.log.get(), w.time.get(), w.text.get(), w.color.get()};
  for (StandIn* client : shown) {
    SCOPED_TRACE(client->windowId);
    service().toggleClient(*client);
    for (const StandIn* each : w.all()) {
      if (!each->isVisible()) continue;
      SCOPED_TRACE(each->windowId);
      EXPECT_GE(each->bounds.width, each->minimumSize.width);
      EXPECT_GE(each->bounds.height, each->minimumSize.height);
    }
    expectTiled();
  }
  for (auto client = shown.rbegin(); client != shown.rend(); ++client) service().toggleClient(**client);
  for (const auto& [client, rect] : before) {
    SCOPED_TRACE(client->windowId);
    EXPECT_EQ(client->bounds, rect);
  }
  // Nor can a splitter drag take the timeline below three layers.
  service().toggleClient(*w.log);
  const Window::Rect edit = w.edit->bounds;
  ASSERT_TRUE(service().hitSplitter(edit.x + edit.width / 2, edit.y - 2) && service().collectSplitter());
  service().dragSplitter(0, edit.height);
  service().procCaptureLost();
  EXPECT_GE(w.edit->bounds.height, 126);
  expectTiled();
}

// Where the least sizes do not fit, what there is is shared in proportion
// to them, and the clients still tile the docking area.
TEST_F(LeastSizeTest, WithoutRoomTheShortfallIsSharedByLeastSize) {
  DefaultWindows& w = *windows_;
  for (StandIn* client : {w.log.get(), w.time.get(), w.text.get()}) service().toggleClient(*client);
  service().resize(600, 300);
  std::int32_t row = 0, least = 0;
  for (const StandIn* client : {w.edit.get(), w.time.get(), w.text.get()}) {
    row += client->bounds.width + 5;
    least += client->minimumSize.width + 5;
  }
  for (const StandIn* client : {w.edit.get(), w.time.get(), w.text.get()}) {
    SCOPED_TRACE(client->windowId);
    EXPECT_NEAR(client->bounds.width + 5, (client->minimumSize.width + 5) * row / least, 2);
  }
  EXPECT_GT(w.edit->bounds.height, 0);
}
