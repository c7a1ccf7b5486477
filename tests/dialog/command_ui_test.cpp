// The user interface that start-up installs for the edit commands: the
// pop-up menu that a command or an effect fills runs the item the user
// chooses, after the menu closes, and never a greyed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/installed_ui.h"
#include "dialog_fixture.h"

namespace {

class CommandUiTest : public DialogTest::DialogFixture {};

TEST_F(CommandUiTest, APopUpMenuRunsTheChosenItemOnly) {
  Edit::CommandUi& ui = *Dialog::commandDialogs();
  std::vector<std::string> ran;
  const auto fill = [&ran](Edit::CommandMenu& menu) {
    menu.insertItem(L"Type1", [&ran] { ran.push_back("1"); }, true);
    menu.insertSeparator();
    menu.insertItem(L"Type2", [&ran] { ran.push_back("2"); }, false);
    menu.insertItem(L"Type3", [&ran] { ran.push_back("3"); }, true);
  };
  struct Case {
    const char* name;
    std::optional<std::wstring> answer;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"an item chosen", L"Type3", {"3"}},
      {"a greyed item cannot be chosen", L"Type2", {}},
      {"closed without a choice", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    script().menuAnswers.push_back(c.answer);
    ui.showPopupMenu(fill);
    EXPECT_EQ(ran, c.ran);
    EXPECT_TRUE(script().menuAnswers.empty());
    ASSERT_FALSE(script().menus.empty());
    EXPECT_EQ(script().menus.back(), (std::vector<std::wstring>{L"Type1", L"-", L"Type2", L"Type3"}));
  }
}

}  // namespace
