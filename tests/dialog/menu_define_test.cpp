#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/dialog_items.h"
#include "dialog/menu_define_dialog.h"
#include "dialog_fixture.h"
#include "fixture.h"
#include "list_view_input.h"
#include "system/text.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;
using Dialog::MenuDefineDialogBase;
using List = MenuDefineDialogBase::List;


List* listOf(Dialog::DialogTemplate& dialog) { return static_cast<List*>(dialog.rows.at(0).get()); }

std::vector<std::wstring> shownNames(List& list) {
  std::vector<std::wstring> names;
  for (auto* item : list.getItemViewList()) names.push_back(item->name);
  return names;
}

// A dialog over defines of the test's own.
class LocalMenuDialog final : public MenuDefineDialogBase {
 public:
  using MenuDefineDialogBase::MenuDefineDialogBase;
  void addItems(List& list) override { addEntries(list, entries); }
  std::vector<Menu::MenuDefineBase*> entries;
};

class MenuDefineTest : public EditDialogFixture {
 protected:
  // Presets named p0, p1, ... with the labels.
  void makeDefines(const std::vector<std::wstring>& labels) {
    defines_.clear();
    dialog_.entries.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      defines_.push_back(std::make_unique<Effect::MovementParamsDefine>(L"p" + std::to_wstring(i), "",
                                                                         static_cast<std::int32_t>(i)));
      defines_.back()->label = labels[i];
      dialog_.entries.push_back(defines_.back().get());
    }
  }
  std::vector<std::unique_ptr<Effect::MovementParamsDefine>> defines_;
  LocalMenuDialog dialog_{L"時間制御メニューの設定"};
};

TEST_F(MenuDefineTest, DraggingUncheckingAndLabellingAreStoredOnOkAndSaved) {
  const std::vector<Effect::EffectMenuDefine*> before = registry().getEffectMenuList(0, 0, 0);
  ASSERT_GE(before.size(), 3u);
  const int last = static_cast<int>(before.size()) - 1;
  Dialog::EffectMenuDialog dialog(L"オブジェクト追加メニューの設定");
  play([&](Ui::HDIALOG d) {
    List& list = *listOf(dialog);
    Ui::HCONTROL view = list.control;
    EXPECT_EQ(Ui::listViewGetItemCount(view), last + 1);
    // The last entry dragged to the top.
    const Ui::POINT from = cellCenter(view, last, 0);
    Ui::sendMouse(view, Ui::WM_LBUTTONDOWN, from.x, from.y);
    const Ui::POINT to = cellCenter(view, 0, 0);
    Ui::sendMouse(view, Ui::WM_MOUSEMOVE, to.x, to.y);
    Ui::sendMouse(view, Ui::WM_LBUTTONUP, to.x, to.y);
    // The former first entry (now line 1) hidden, the dragged one labelled.
    click(view, checkBoxOf(view, 1));
    click(view, cellCenter(view, 0, 1));
    Dialog::DialogItem* editor = list.columns[1].editor.get();
    Ui::typeText(editor->control, L"\\a");
    pressOk(d);
    EXPECT_FALSE(Ui::isDialogEnded(d)) << "a leading backslash is refused";
    Ui::typeText(editor->control, L"a\\b");
    pressOk(d);
  });
  ASSERT_TRUE(dialog.open());
  EXPECT_EQ(before[static_cast<std::size_t>(last)]->order, 0);
  EXPECT_EQ(before[static_cast<std::size_t>(last)]->label, L"a\\b");
  for (int i = 0; i < last; ++i) EXPECT_EQ(before[static_cast<std::size_t>(i)]->order, i + 1);
  EXPECT_EQ(before[0]->hide, 1);
  EXPECT_EQ(before[1]->hide, 0);
  EXPECT_EQ(registry().getEffectMenuList(0, 0, 0).front(), before[static_cast<std::size_t>(last)]);

  // The entries keep their settings in the main ini file.
  const std::string movedKey = before[static_cast<std::size_t>(last)]->key;
  const std::string hiddenKey = before[0]->key;
  stopServices();
  std::ifstream file(appData() / "tavren2.ini", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string ini = text.str();
  const auto moved = ini.find("[" + movedKey + "]");
  ASSERT_NE(moved, std::string::npos) << ini;
  const std::string movedSection = ini.substr(moved, ini.find('[', moved + 1) - moved);
  EXPECT_NE(movedSection.find("order=0"), std::string::npos) << movedSection;
  EXPECT_NE(movedSection.find("label=a\\b"), std::string::npos) << movedSection;
  const auto hidden = ini.find("[" + hiddenKey + "]");
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_NE(ini.substr(hidden, ini.find('[', hidden + 1) - hidden).find("hide=1"), std::string::npos);
}

TEST_F(MenuDefineTest, BulkOperationsMoveByLabelAndCancelKeepsEverything) {
  makeDefines({L"a", L"", L"b", L"a", L"", L"c"});
  std::vector<std::vector<std::wstring>> orders;
  bool allUnchecked = false;
  play([&](Ui::HDIALOG d) {
    List& list = *listOf(dialog_);
    Ui::HCONTROL view = list.control;
    contextCommand(view, cellCenter(view, 1, 0), L"同じラベルの項目を全て最後に移動");
    orders.push_back(shownNames(list));
    contextCommand(view, cellCenter(view, 1, 0), L"同じラベルの項目を全て先頭に移動");
    orders.push_back(shownNames(list));
    // Below the last line there is no item: nothing moves.
    Ui::RECT client{};
    Ui::listViewGetClientRect(view, &client);
    contextCommand(view, {cellCenter(view, 0, 0).x, client.bottom - 2}, L"先頭に移動");
    orders.push_back(shownNames(list));
    contextCommand(view, cellCenter(view, 2, 0), L"最後に移動");
    orders.push_back(shownNames(list));
    contextCommand(view, cellCenter(view, 0, 0), L"全ての項目の表示を無効にする");
    allUnchecked = true;
    for (int line = 0; line < 6; ++line)
      allUnchecked = allUnchecked && !list.getItem(line)->isChecked() &&
                     Ui::listViewGetItemState(view, line, Ui::LVIS_STATEIMAGEMASK) == Ui::indexToStateImageMask(1);
    Ui::pressEscape(d);
  });
  EXPECT_FALSE(dialog_.open());
  EXPECT_EQ(orders, (std::vector<std::vector<std::wstring>>{
                        {L"p0", L"p2", L"p3", L"p5", L"p1", L"p4"},
                        {L"p2", L"p0", L"p3", L"p5", L"p1", L"p4"},
                        {L"p2", L"p0", L"p3", L"p5", L"p1", L"p4"},
                        {L"p2", L"p0", L"p5", L"p1", L"p4", L"p3"}}));
  EXPECT_TRUE(allUnchecked);
  // Cancelled: every entry as it was.
  for (std::size_t i = 0; i < defines_.size(); ++i) {
    EXPECT_EQ(defines_[i]->order, static_cast<std::int32_t>(i));
    EXPECT_EQ(defines_[i]->hide, 0);
  }
  EXPECT_EQ(defines_[2]->label, L"b");
}

TEST_F(MenuDefineTest, GroupingKeepsFirstAppearanceAndOkRenumbers) {
  makeDefines({L"a", L"b", L"a", L"c", L"b"});
  std::vector<std::wstring> offered;
  play([&](Ui::HDIALOG d) {
    List& list = *listOf(dialog_);
    contextCommand(list.control, cellCenter(list.control, 3, 0), L"全ての項目をラベルのグループで纏める");
    // The label box offers each label in use once.
    list.columns[1].editor->update();
    offered = static_cast<Dialog::DialogItemComboBox&>(*list.columns[1].editor).choices;
    pressOk(d);
  });
  ASSERT_TRUE(dialog_.open());
  const std::vector<std::int32_t> expected{0, 2, 1, 4, 3};
  for (std::size_t i = 0; i < defines_.size(); ++i) EXPECT_EQ(defines_[i]->order, expected[i]) << i;
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

}  // namespace
}  // namespace DialogTest
