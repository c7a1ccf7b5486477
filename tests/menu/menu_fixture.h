#pragma once
// The program started whole on the offscreen display (one screen with room
// for the first window's 1280 x 720, or of a size given), with its boxes
// and dialogs in their
// test mode; a test runs inside its message loop, finds
// the menu bar's items by text and runs them as the user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/dialog_test.h"
#include "platform/ui/menu.h"
#include "support/test_support.h"
#include "support/ui_support.h"

namespace MenuTest {

namespace Ui = Platform::Ui;

struct FoundItem {
  Ui::HMENU menu = nullptr;
  Ui::UINT id = 0;
  explicit operator bool() const { return menu != nullptr; }
};

class ProgramFixture : public ::testing::Test {
 protected:
  explicit ProgramFixture(int screenWidth = 1600, int screenHeight = 1000);
  ~ProgramFixture() override;

  // Starts the program, runs body inside its loop, then closes the main
  // window; the exception texts shown end up in shown. Fails when the
  // program does not close (a bound that only stops a hang).
  void runProgram(const std::function<void()>& body);

  // The top menu at a position of the bar.
  static Ui::HMENU topMenu(int position);
  // Item texts (key text after a tab cut off); sub-menus as "title>" followed
  // by their items indented by two spaces; separators "-".
  static std::vector<std::wstring> texts(Ui::HMENU menu, const std::wstring& indent = L"");
  // The item with the text (up to a tab), searched through the sub-menus.
  static FoundItem find(Ui::HMENU menu, const std::wstring& text);
  // Runs the item of the top menu; fails the test when there is none.
  static void choose(int position, const std::wstring& text);
  // Whether the item is enabled (checked) after the menus were refreshed
  // as on opening.
  static bool isEnabled(int position, const std::wstring& text);
  static bool isChecked(int position, const std::wstring& text);
  // The default key of the keyboard command, -1 when none has the name.
  static int defaultKey(const std::wstring& name);

  Ui::DialogScript& script() { return Ui::dialogScript(); }

  TestSupport::FolderVariables folders_;
  TestSupport::OffscreenScreen screen_;
  std::unique_ptr<Ui::Application> application_;
  std::vector<std::string> shown;
};

}  // namespace MenuTest
