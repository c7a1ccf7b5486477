// Menus: command ids, the menu bar's refresh of conditions, texts and
// numbered lists when a menu opens, its commands, and context menus shown
// at the cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/menu.h"
#include "window/menu.h"
#include "window/shortcut_manager.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
using Window::BaseMenu;
using Window::MenuItem;
using Window::PopupMenu;

std::wstring itemText(Ui::HMENU menu, std::int32_t id) {
  std::wstring text;
  Ui::getMenuString(menu, static_cast<Ui::UINT>(id), &text, Ui::MF_BYCOMMAND);
  return text;
}

std::vector<std::wstring> texts(Ui::HMENU menu) {
  std::vector<std::wstring> all;
  for (int i = 0; i < Ui::getMenuItemCount(menu); ++i) {
    std::wstring text;
    Ui::getMenuString(menu, static_cast<Ui::UINT>(i), &text, Ui::MF_BYPOSITION);
    all.push_back(text);
  }
  return all;
}

class MenuTest : public WindowTest::InputFixture {
 protected:
  Window::WindowMenuManager& bar() { return service(); }
  // Opens the file menu of the bar as the user does, which refreshes it.
  void openFileMenu() {
    ASSERT_TRUE(S::openMenuBarMenu(window(), 0));
    Ui::endMenu();
  }
};

TEST_F(MenuTest, CommandIdsCountUpPerRootAcrossItsSubMenus) {
  PopupMenu popup;
  EXPECT_EQ(popup.insertItem(L"a", {}).id, 40000);
  BaseMenu sub(popup, L"sub");
  EXPECT_EQ(sub.insertItem(L"b", {}).id, 40001);
  EXPECT_EQ(popup.insertItem(L"c", {}).id, 40002);
  EXPECT_EQ(popup.getSubMenuPosition(sub.menu), 1);
  // The menu bar counts on its own.
  EXPECT_EQ(bar().topMenu(1).insertItem(L"d", {}).id, 40000);
}

TEST_F(MenuTest, OpeningAMenuRefreshesConditionsTextsAndLists) {
  bool enabled = false, checked = true;
  int label = 1;
  const MenuItem save = bar().topMenu(0).insertItem(L"保存", {});
  save.setEnableCondition([&] { return enabled; });
  save.setCheckCondition([&] { return checked; });
  Window::setMenuItemShortcutText(bar().menu, save.id, L"Ctrl+S");
  save.setTextProvider([&] { return L"保存 " + std::to_wstring(label); });

  BaseMenu recent(bar().topMenu(0), L"最近");
  std::vector<std::wstring> names{L"a.tvp2", L"b.tvp2", L"c.tvp2"};
  int selected = -1;
  const Window::WindowMenu::ItemList& list =
      bar().topMenu(0).insertItemList(recent.menu, 5, [&](std::int32_t k) { selected = k; }, [&] { return names; });

  openFileMenu();
  EXPECT_EQ(Ui::getMenuState(bar().menu, static_cast<Ui::UINT>(save.id), Ui::MF_BYCOMMAND), Ui::MF_GRAYED | Ui::MF_CHECKED);
  EXPECT_EQ(itemText(bar().menu, save.id), L"保存 1\tCtrl+S");
  EXPECT_EQ(texts(recent.menu), (std::vector<std::wstring>{L"&1 a.tvp2", L"&2 b.tvp2", L"&3 c.tvp2"}));

  enabled = true;
  checked = false;
  label = 2;
  names.pop_back();
  openFileMenu();
  EXPECT_EQ(Ui::getMenuState(bar().menu, static_cast<Ui::UINT>(save.id), Ui::MF_BYCOMMAND), 0u);
  EXPECT_EQ(itemText(bar().menu, save.id), L"保存 2\tCtrl+S") << "the key text stays";
  EXPECT_EQ(texts(recent.menu).size(), 2u);

  // A source with more texts than reserved ids shows only as many.
  names.assign(7, L"x.tvp2");
  openFileMenu();
  EXPECT_EQ(texts(recent.menu).size(), 5u);

  // Choosing the second entry of the list runs its selection with 1.
  ASSERT_TRUE(S::openMenuBarMenu(window(), 0));
  ASSERT_TRUE(S::chooseMenuItem(static_cast<Ui::UINT>(list.firstId + 1)));
  EXPECT_TRUE(pumpUntil([&] { return selected == 1; }));
}

TEST_F(MenuTest, AListBoundToShortcutsIsFilledOnceWithoutNumbers) {
  System::acquire<Window::ShortcutManager>();
  {
    BaseMenu filters(bar().topMenu(2), L"フィルタ");
    std::vector<std::wstring> names{L"ぼかし", L"発光"};
    Window::WindowMenu::ItemList& list =
        bar().topMenu(2).insertItemList(filters.menu, 2, [](std::int32_t) {}, [&] { return names; });
    list.setShortcut(bar().topMenu(2));
    names = {L"x"};
    openFileMenu();
    EXPECT_EQ(texts(filters.menu), (std::vector<std::wstring>{L"ぼかし", L"発光"}));
    const auto& commands = Window::ShortcutManager::Get()->commands;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].name, L"表示:発光");
    EXPECT_EQ(commands[1].id, list.firstId + 1);
  }
  System::release<Window::ShortcutManager>();
}

TEST_F(MenuTest, ClearingTheMenusEmptiesThemAndIdsStayUniqueForTheRun) {
  int ran = 0;
  const MenuItem first = bar().topMenu(1).insertItem(L"元に戻す", [&ran] { ++ran; });
  first.setEnableCondition([] { return true; });
  BaseMenu recent(bar().topMenu(0), L"最近");
  bar().topMenu(0).insertItemList(recent.menu, 3, [](std::int32_t) {}, [] { return std::vector<std::wstring>{}; });
  bar().clearMenus();
  for (std::int32_t i = 0; i < Window::WindowMenuManager::kTopMenuCount; ++i)
    EXPECT_EQ(Ui::getMenuItemCount(bar().topMenu(i).menu), 0) << i;
  EXPECT_TRUE(bar().enableTable.empty());
  EXPECT_TRUE(bar().itemLists.empty());
  openFileMenu();  // nothing left to refresh

  const MenuItem again = bar().topMenu(1).insertItem(L"元に戻す", {});
  EXPECT_EQ(again.id, first.id + 4) << "the ids of the cleared items are not given again";
  bar().runCommand(first.id);
  EXPECT_EQ(ran, 1) << "an old id still names its own command";
}

TEST_F(MenuTest, MenuBarCommandsRunTheirCallbacks) {
  int ran = 0;
  const MenuItem item = bar().topMenu(4).insertItem(L"バージョン情報", [&ran] { ++ran; });
  Ui::sendMessage(window(), Ui::WM_COMMAND, static_cast<Ui::WPARAM>(item.id), 0);
  Ui::sendMessage(window(), Ui::WM_COMMAND, static_cast<Ui::WPARAM>(item.id), 1);  // a control's notification
  Ui::sendMessage(window(), Ui::WM_COMMAND, 41234, 0);                              // no command: nothing
  EXPECT_EQ(ran, 1);
  ASSERT_TRUE(S::openMenuBarMenu(window(), 4));
  ASSERT_TRUE(S::chooseMenuItemText(L"バージョン情報"));
  EXPECT_TRUE(pumpUntil([&] { return ran == 2; }));
}

TEST_F(MenuTest, AContextMenuRunsTheChosenCommandAfterItCloses) {
  std::vector<std::string> order;
  {
    PopupMenu popup;
    popup.insertItem(L"一", [&] { order.push_back("one"); });
    popup.insertItem(L"二", [&] { order.push_back(PopupMenu::isActive() ? "two while active" : "two"); });
    Platform::UiThread::post([] { S::chooseMenuItemText(L"二"); });
    popup.show([&] { order.push_back(PopupMenu::isActive() ? "closed while active" : "closed"); });
  }
  EXPECT_EQ(order, (std::vector<std::string>{"closed", "two while active"}));
  EXPECT_FALSE(PopupMenu::isActive());

  // Closed without a choice: the close callback runs, no command.
  order.clear();
  PopupMenu popup;
  popup.insertItem(L"一", [&] { order.push_back("one"); });
  Platform::UiThread::post([] { Ui::endMenu(); });
  popup.show([&] { order.push_back("closed"); });
  EXPECT_EQ(order, (std::vector<std::string>{"closed"}));
}

TEST_F(MenuTest, ARightClickOnAPanelShowsItsPlacementMenu) {
  WindowTest::StandIn panel("Window.preview", {0.2f, 0, 0.8f, 0.7f, 2, true});
  service().updateLayout();
  const Window::Rect r = panel.bounds;
  const std::int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
  S::mouseMove(window(), x, y);
  S::mousePress(window(), Ui::WM_RBUTTONDOWN, x, y);
  Platform::UiThread::post([] { S::chooseMenuItemText(L"中央エリア"); });
  S::mouseRelease(window(), Ui::WM_RBUTTONDOWN, x, y);
  EXPECT_EQ(panel.placement.area, 4);
}

}  // namespace
