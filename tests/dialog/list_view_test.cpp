#include <string>
#include <vector>

#include "dialog/dialog_items.h"
#include "dialog/list_view_row.h"
#include "dialog_fixture.h"
#include "list_view_input.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;
using Dialog::DialogItemListViewBase;

class NamedItem final : public DialogItemListViewBase::Item {
 public:
  NamedItem(std::wstring itemName, std::wstring itemValue, bool itemChecked = false)
      : name(std::move(itemName)), value(std::move(itemValue)), checked(itemChecked) {}
  std::wstring getText(int column) override { return column == 0 ? name : column == 1 ? value : L""; }
  void beginEdit(int, Dialog::DialogItem& editor) override { static_cast<Dialog::DialogItemText&>(editor).value = value; }
  void endEdit(int, Dialog::DialogItem& editor) override { value = static_cast<Dialog::DialogItemText&>(editor).value; }
  void setChecked(bool on) override { checked = on; }
  bool isChecked() override { return checked; }

  std::wstring name, value;
  bool checked;
};

using List = Dialog::DialogItemListView<NamedItem>;


std::vector<std::wstring> names(const std::vector<NamedItem*>& items) {
  std::vector<std::wstring> list;
  for (const NamedItem* item : items) list.push_back(item->name);
  return list;
}

class ListViewTest : public DialogFixture {
 protected:
  // A list of the names, with a required text editor on the value column.
  List* addList(Dialog::DialogTemplate& dialog, const std::vector<std::wstring>& itemNames, bool reorder,
                std::int32_t listHeight = 300) {
    List* list = dialog.add(std::make_unique<List>(listHeight, reorder));
    list->addColumn(L"名前", 200);
    list->addColumn(L"値", 100, std::make_unique<Dialog::DialogItemText>(nullptr, L"", true));
    for (const std::wstring& name : itemNames) list->addItem(std::make_unique<NamedItem>(name, L"v" + name));
    return list;
  }
};

TEST_F(ListViewTest, ColumnTitlesSortAscendingThenDescendingAsTheUserReads) {
  Dialog::DialogTemplate dialog(L"一覧");
  List* list = addList(dialog, {L"item10", L"Item2", L"item1", L"ｉｔｅｍ3"}, false);
  std::vector<std::wstring> afterFirst, afterSecond;
  play([&](Ui::HDIALOG d) {
    Ui::clickColumnTitle(list->control, 0);
    afterFirst = names(list->getItemViewList());
    Ui::clickColumnTitle(list->control, 0);
    afterSecond = names(list->getItemViewList());
    // The other column keeps its own direction: ascending first.
    Ui::clickColumnTitle(list->control, 1);
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  ASSERT_TRUE(dialog.create(0));
  EXPECT_EQ(afterFirst, (std::vector<std::wstring>{L"item1", L"Item2", L"ｉｔｅｍ3", L"item10"}));
  EXPECT_EQ(afterSecond, (std::vector<std::wstring>{L"item10", L"ｉｔｅｍ3", L"Item2", L"item1"}));
  // Read after the dialog closed: the order it was left in.
  EXPECT_EQ(names(list->getItemViewList()), (std::vector<std::wstring>{L"item1", L"Item2", L"ｉｔｅｍ3", L"item10"}));
  // The items themselves keep the order they were added in.
  EXPECT_EQ(names(list->getItemList()), (std::vector<std::wstring>{L"item10", L"Item2", L"item1", L"ｉｔｅｍ3"}));
}

TEST_F(ListViewTest, DraggingPastTheBottomScrollsAndMovesTheLineUntilReleased) {
  std::vector<std::wstring> itemNames;
  for (int i = 0; i < 30; ++i) itemNames.push_back(L"n" + std::to_wstring(i));
  Dialog::DialogTemplate dialog(L"並べ替え");
  List* list = addList(dialog, itemNames, true, 120);
  play([&](Ui::HDIALOG d) {
    Ui::HCONTROL view = list->control;
    Ui::RECT client{};
    Ui::listViewGetClientRect(view, &client);
    const Ui::POINT start = cellCenter(view, 0, 0);
    Ui::sendMouse(view, Ui::WM_LBUTTONDOWN, start.x, start.y);
    EXPECT_TRUE(list->dragging);
    EXPECT_EQ(Ui::getControlCursor(view), Ui::IDC_SIZENS);
    const int topBefore = Ui::listViewGetTopIndex(view);
    for (int step = 0; step < 12; ++step) Ui::sendMouse(view, Ui::WM_MOUSEMOVE, start.x, client.bottom + 2);
    EXPECT_GT(Ui::listViewGetTopIndex(view), topBefore);
    const int line = list->getItemLine(list->items[0].get());
    EXPECT_GT(line, 5);
    Ui::sendMouse(view, Ui::WM_LBUTTONUP, start.x, client.bottom + 2);
    EXPECT_FALSE(list->dragging);
    // After the release the pointer moves nothing.
    Ui::sendMouse(view, Ui::WM_MOUSEMOVE, start.x, start.y);
    EXPECT_EQ(list->getItemLine(list->items[0].get()), line);
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  ASSERT_TRUE(dialog.create(0));
  const std::vector<NamedItem*> shown = list->getItemViewList();
  ASSERT_EQ(shown.size(), 30u);
  // The dragged line sits where it was left; the lines it passed moved up one.
  const auto at = std::find(shown.begin(), shown.end(), list->getItemList()[0]) - shown.begin();
  for (std::ptrdiff_t i = 0; i < at; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(i)]->name, L"n" + std::to_wstring(i + 1));
}

TEST_F(ListViewTest, ACheckBoxChangesOnlyByAClickOnIt) {
  Dialog::DialogTemplate dialog(L"表示");
  List* list = addList(dialog, {L"a", L"b", L"c"}, false);
  list->checkBoxes = true;
  list->items[1]->setChecked(true);
  std::vector<bool> shownAfterRevert;
  play([&](Ui::HDIALOG d) {
    Ui::HCONTROL view = list->control;
    EXPECT_NE(Ui::listViewGetItemState(view, 1, Ui::LVIS_STATEIMAGEMASK), Ui::indexToStateImageMask(1));
    click(view, checkBoxOf(view, 0));
    // A click on the line but beside its box changes nothing.
    click(view, cellCenter(view, 2, 0));
    // The view toggling a box by itself (the space key on the current line)
    // is turned back.
    list->selectLine(1);
    Ui::pressKey(view, 0x20);
    for (int line = 0; line < 3; ++line)
      shownAfterRevert.push_back(Ui::listViewGetItemState(view, line, Ui::LVIS_STATEIMAGEMASK) ==
                                 Ui::indexToStateImageMask(2));
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  ASSERT_TRUE(dialog.create(0));
  EXPECT_TRUE(list->items[0]->isChecked());
  EXPECT_TRUE(list->items[1]->isChecked());
  EXPECT_FALSE(list->items[2]->isChecked());
  EXPECT_EQ(shownAfterRevert, (std::vector<bool>{true, true, false}));
}

TEST_F(ListViewTest, ACellEditsInPlaceAndARefusedValueKeepsTheDialogOpen) {
  Dialog::DialogTemplate dialog(L"編集");
  List* list = addList(dialog, {L"a", L"b"}, false);
  Dialog::DialogItem* editor = list->columns[1].editor.get();
  play([&](Ui::HDIALOG d) {
    Ui::HCONTROL view = list->control;
    EXPECT_FALSE(Ui::isControlVisible(editor->control));
    click(view, cellCenter(view, 1, 1));
    ASSERT_TRUE(Ui::isControlVisible(editor->control));
    EXPECT_EQ(Ui::getControlText(editor->control), L"vb");
    // The editor lies over the cell.
    Ui::RECT cell{}, placed{}, listRect{};
    Ui::listViewGetSubItemRect(view, 1, 1, &cell);
    Ui::getControlRect(editor->control, &placed);
    Ui::getControlRect(view, &listRect);
    EXPECT_GE(placed.left, listRect.left + cell.left);
    EXPECT_GT(placed.top, listRect.top);
    Ui::typeText(editor->control, L"new");
    // A click elsewhere ends the edit and stores the value.
    click(view, cellCenter(view, 0, 0));
    EXPECT_FALSE(Ui::isControlVisible(editor->control));
    EXPECT_EQ(list->getItemList()[1]->value, L"new");
    // An empty required value is refused: OK keeps the dialog and the cell.
    click(view, cellCenter(view, 0, 1));
    Ui::typeText(editor->control, L"");
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
    EXPECT_FALSE(Ui::isDialogEnded(d));
    EXPECT_TRUE(Ui::isControlVisible(editor->control));
    EXPECT_EQ(list->editLine, 0);
    Ui::typeText(editor->control, L"ok");
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  ASSERT_TRUE(dialog.create(0));
  EXPECT_EQ(list->getItemList()[0]->value, L"ok");
}

TEST_F(ListViewTest, TheContextMenuNamesTheItemUnderThePointerOrNone) {
  Dialog::DialogTemplate dialog(L"メニュー");
  List* list = addList(dialog, {L"a", L"b"}, false);
  std::vector<std::wstring> chosen;
  list->contextMenu.insertItem(L"先頭に移動", [&] {
    chosen.push_back(list->contextItem != nullptr ? static_cast<NamedItem*>(list->contextItem)->name : L"none");
  });
  int before = 0;
  list->beforeMenu = [&] { ++before; };
  play([&](Ui::HDIALOG) {
    Ui::HCONTROL view = list->control;
    const Ui::POINT onB = cellCenter(view, 1, 0);
    contextCommand(view, onB, L"先頭に移動");
    Ui::RECT client{};
    Ui::listViewGetClientRect(view, &client);
    contextCommand(view, {onB.x, client.bottom - 2}, L"先頭に移動");
  });
  EXPECT_FALSE(dialog.create(0));
  EXPECT_EQ(chosen, (std::vector<std::wstring>{L"b", L"none"}));
  EXPECT_EQ(before, 2);
}

TEST_F(ListViewTest, MovingPastTheLastLineClampsToTheLastLine) {
  Dialog::DialogTemplate dialog(L"移動");
  List* list = addList(dialog, {L"a", L"b", L"c", L"d"}, true);
  std::vector<std::vector<std::wstring>> orders;
  play([&](Ui::HDIALOG) {
    list->moveItem(1, 99);
    orders.push_back(names(list->getItemViewList()));
    list->moveItem(99, 0);
    orders.push_back(names(list->getItemViewList()));
    list->moveItem(-1, 2);
    list->moveItem(2, -1);
    orders.push_back(names(list->getItemViewList()));
  });
  dialog.create(0);
  EXPECT_EQ(orders, (std::vector<std::vector<std::wstring>>{
                        {L"a", L"c", L"d", L"b"}, {L"b", L"a", L"c", L"d"}, {L"b", L"a", L"c", L"d"}}));
}

TEST_F(ListViewTest, TheTableDialogShowsItsLinesAndSizesItself) {
  Dialog::ListViewDialog dialog(L"情報");
  dialog.columns = {{L"名前", 200}, {L"種類", 100}};
  dialog.lines = {{L"b.lua", L"スクリプト"}, {L"a.lua", L"アニメーション効果"}};
  dialog.size = 500;
  std::vector<std::wstring> texts;
  play([&](Ui::HDIALOG d) {
    auto* list = static_cast<Dialog::DialogItemListViewBase*>(dialog.rows.at(0).get());
    EXPECT_EQ(Ui::listViewGetItemCount(list->control), 2);
    texts = {list->getItem(0)->getText(0), list->getItem(1)->getText(1)};
    Ui::clickControl(Ui::findControl(d, Dialog::kOkButtonId));
  });
  EXPECT_TRUE(dialog.open());
  EXPECT_TRUE(dialog.lines.empty());
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"b.lua", L"アニメーション効果"}));
  EXPECT_EQ(dialog.width, 500);
  EXPECT_GE(dialog.height, 500);
}

}  // namespace
}  // namespace DialogTest
