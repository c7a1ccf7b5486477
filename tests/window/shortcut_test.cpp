// Keyboard shortcuts: key codes and their names, who gets a key when two
// want it, the fallbacks of the modifiers, keyboard.ini and menu items
// bound to keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/ui/input.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/setting_service.h"
#include "undo/undo_service.h"
#include "window/menu.h"
#include "window/shortcut_manager.h"

namespace {

namespace Ui = Platform::Ui;
namespace S = Platform::Ui::Synthetic;
namespace fs = std::filesystem;
using Window::Shortcut;
using Window::ShortcutManager;

constexpr std::int32_t kCtrl = Shortcut::kCtrl, kShift = Shortcut::kShift, kAlt = Shortcut::kAlt;

int g_warnings = 0;

class ShortcutTest : public WindowTest::InputFixture {
 protected:
  ShortcutTest() { startShortcuts(); }
  ~ShortcutTest() override { stopShortcuts(); }
  void startShortcuts() { System::acquire<ShortcutManager>(); }
  void stopShortcuts() {
    if (ShortcutManager::Get() != nullptr) System::release<ShortcutManager>();
  }
  ShortcutManager& shortcuts() { return *ShortcutManager::Get(); }
  fs::path keyboardIni() const { return folders_.appData() / "keyboard.ini"; }
  std::string keyboardText() const {
    std::ifstream in(keyboardIni(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Presses the key with modifiers and reports which command ran.
  std::string press(std::uint32_t key, std::uint32_t modifiers = S::None) {
    ran_.clear();
    S::keyPress(window(), key, u"", modifiers);
    S::keyRelease(window(), key, modifiers);
    S::flushInput();
    return ran_;
  }
  std::function<void()> records(std::string name) {
    return [this, name] { ran_ += name; };
  }
  std::string ran_;
};

TEST_F(ShortcutTest, CodeNamesJoinTheModifiersAndTheKey) {
  EXPECT_EQ(Shortcut::getCodeName(0x6025), L"Ctrl+Shift+←");
  EXPECT_EQ(Shortcut::getCodeName(kAlt + 0x70), L"Alt+F1");
  EXPECT_EQ(Shortcut::getCodeName(0x61), L"1 (NumPad)");
  EXPECT_EQ(Shortcut::getCodeName(0), L"");
  EXPECT_EQ(Shortcut::getCodeName(kCtrl + 0xE5), L"") << "a key without a name";
}

TEST_F(ShortcutTest, ModifiersFallBackToThePlainKeyExceptAlt) {
  shortcuts().registerCommand(L"k", 'K', records("k"));
  shortcuts().registerCommand(L"ctrl k", kCtrl + 'K', records("ctrl k"));
  EXPECT_EQ(press('K'), "k");
  EXPECT_EQ(press('K', S::Ctrl), "ctrl k");
  EXPECT_EQ(press('K', S::Ctrl | S::Shift), "k") << "Ctrl+Shift+K has no command of its own";
  EXPECT_EQ(press('K', S::Alt), "") << "Alt is kept";
  EXPECT_EQ(press('J'), "");
  EXPECT_EQ(shortcuts().getDefaultCode('K'), 'K');
}

TEST_F(ShortcutTest, TheFirstCommandKeepsAKeyUnlessAnotherWasSavedWithIt) {
  std::ofstream(keyboardIni(), std::ios::binary) << "[shortcut.0]\r\nname=saved\r\ncode=" << (kCtrl + 'S') << "\r\n";
  shortcuts().load();
  shortcuts().registerCommand(L"first", 'A', records("first"));
  shortcuts().registerCommand(L"second", 'A', records("second"));
  shortcuts().registerCommand(L"save", kCtrl + 'S', records("save"));
  shortcuts().registerCommand(L"saved", 0, records("saved"));
  EXPECT_EQ(shortcuts().commands[1].code, 0) << "the second gets no key";
  EXPECT_EQ(shortcuts().commands[2].code, 0) << "the saved key moved";
  EXPECT_EQ(press('A'), "first");
  EXPECT_EQ(press('S', S::Ctrl), "saved");
}

TEST_F(ShortcutTest, KeyboardIniHoldsTheKeysThatDifferAndReadsBack) {
  shortcuts().registerCommand(L"ファイル:開く", kCtrl + 'O', {});
  shortcuts().registerCommand(L"plain", 'P', {});
  shortcuts().commands[0].code = kCtrl + kShift + 'O';
  shortcuts().commands[1].code = 0;  // a removed key is written too
  shortcuts().save();
  EXPECT_EQ(keyboardText(), "[shortcut.0]\r\nname=ファイル:開く\r\ncode=" + std::to_string(kCtrl + kShift + 'O') +
                                "\r\n[shortcut.1]\r\nname=plain\r\ncode=0\r\n");

  stopShortcuts();
  startShortcuts();
  shortcuts().registerCommand(L"ファイル:開く", kCtrl + 'O', {});
  shortcuts().registerCommand(L"plain", 'P', {});
  EXPECT_EQ(shortcuts().commands[0].code, kCtrl + kShift + 'O');
  EXPECT_EQ(shortcuts().commands[1].code, 0);

  // Back at its default, a key's section goes at the next save.
  shortcuts().commands[0].code = kCtrl + 'O';
  shortcuts().commands[1].code = 'P';
  shortcuts().save();
  EXPECT_EQ(keyboardText(), "");
}

TEST_F(ShortcutTest, ADamagedKeyboardIniCostsOnlyItsBadSections) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::wstring> kept;
  };
  const Case cases[] = {
      {"cut inside a section", "[shortcut.0]\r\nname=a\r\ncode=65\r\n[shortcut.1]\r\nname=b\r\nco", {L"a"}},
      {"a section without name", "[shortcut.0]\r\ncode=65\r\n[shortcut.1]\r\nname=b\r\ncode=66\r\n", {L"b"}},
      {"a code that is no number", "[shortcut.0]\r\nname=a\r\ncode=x\r\n[shortcut.1]\r\nname=b\r\ncode=66\r\n", {L"b"}},
      {"not ini at all", "\x01\x02garbage", {}},
      {"the same name twice", "[shortcut.0]\r\nname=a\r\ncode=65\r\n[shortcut.1]\r\nname=a\r\ncode=66\r\n", {L"a"}},
  };
  g_warnings = 0;
  System::Log::setHandler([](const System::Log::Type& type, const char* tag, const char*) {
    if (&type == &System::Log::warnType && std::string(tag) == "Window::ShortcutManager::load") ++g_warnings;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(keyboardIni(), std::ios::binary | std::ios::trunc) << c.file;
    stopShortcuts();
    ASSERT_NO_THROW(startShortcuts());
    std::vector<std::wstring> kept;
    for (const auto& [name, code] : shortcuts().savedKeys) kept.push_back(name);
    EXPECT_EQ(kept, c.kept);
  }
  System::Log::setHandler(nullptr);
  EXPECT_EQ(shortcuts().savedKeys.at(L"a"), 65) << "the first of two sections counts";
  EXPECT_EQ(g_warnings, 3) << "each skipped section is logged";
}

TEST_F(ShortcutTest, SystemConfNamesKeysAndSkipsBadEntries) {
  System::IniFile& conf = Setting::SettingService::Get()->systemConf;
  conf.getValue("KeyCode", "186").text = "; (OEM)";
  conf.getValue("KeyCode", std::to_string(kCtrl + 0xBB)).text = "= (OEM)";  // the modifiers are masked off
  conf.getValue("KeyCode", "226").text = "";                                // no name: skipped
  conf.getValue("KeyCode", "x").text = "not a code";                        // skipped
  stopShortcuts();
  ASSERT_NO_THROW(startShortcuts());
  EXPECT_EQ(Shortcut::getCodeName(kShift + 0xBA), L"Shift+; (OEM)");
  EXPECT_EQ(Shortcut::getCodeName(0xBB), L"= (OEM)");
  EXPECT_EQ(Shortcut::getCodeName(0xE2), L"");
}

TEST_F(ShortcutTest, TheShippedSystemConfNamesTheSymbolKeys) {
  Setting::SettingService::Get()->systemConf.loadFile(TAVREN_DATA_DIR L"/system.conf", true);
  stopShortcuts();
  startShortcuts();
  const std::pair<std::int32_t, const wchar_t*> names[] = {{0xBA, L";"}, {0xBB, L"="}, {0xBC, L","}, {0xBD, L"-"},
                                                           {0xBE, L"."}, {0xBF, L"/"}, {0xC0, L"`"}, {0xDB, L"["},
                                                           {0xDC, L"\\"}, {0xDD, L"]"}, {0xDE, L"'"}};
  for (const auto& [code, name] : names) EXPECT_EQ(Shortcut::getCodeName(code), name) << code;
}

TEST_F(ShortcutTest, AFailedSaveIsQuietAndLeavesWhatWasThere) {
  // Something that a file cannot replace stands where the file goes.
  fs::create_directory(keyboardIni());
  std::ofstream(keyboardIni() / "kept", std::ios::binary) << "x";
  shortcuts().registerCommand(L"a", 'A', {});
  shortcuts().commands[0].code = 'B';
  EXPECT_NO_THROW(shortcuts().save());
  EXPECT_TRUE(fs::exists(keyboardIni() / "kept"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folders_.appData()))
    if (entry.path().filename().string().find("keyboard") != std::string::npos) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{keyboardIni()}) << "no temporary file stays behind";
}

TEST_F(ShortcutTest, AnOpenUndoGroupKeepsTheCommandFromRunning) {
  System::acquire<Undo::UndoService>();
  shortcuts().registerCommand(L"k", 'K', records("k"));
  Undo::UndoService::Get()->beginUndo();
  EXPECT_EQ(press('K'), "");
  Undo::UndoService::Get()->commitUndo();
  EXPECT_EQ(press('K'), "k");
  System::release<Undo::UndoService>();
}

TEST_F(ShortcutTest, MenuItemsShowTheirKeyAndRunTheirCommand) {
  int opened = 0;
  Window::WindowMenuManager& bar = service();
  const Window::MenuItem open = bar.topMenu(0).insertItem(L"開く", [&opened] { ++opened; });
  open.setShortcut(kCtrl + 'O');
  std::wstring text;
  Ui::getMenuString(bar.menu, static_cast<Ui::UINT>(open.id), &text, Ui::MF_BYCOMMAND);
  EXPECT_EQ(text, L"開く\tCtrl+O");
  EXPECT_EQ(shortcuts().commands.back().name, L"ファイル:開く");
  press('O', S::Ctrl);
  EXPECT_EQ(opened, 1);
  // A key saved for another command moves there, and the menu stops showing it.
  std::ofstream(keyboardIni(), std::ios::binary) << "[shortcut.0]\r\nname=quick\r\ncode=" << (kCtrl + 'O') << "\r\n";
  shortcuts().load();
  shortcuts().registerCommand(L"quick", 0, records("quick"));
  Ui::getMenuString(bar.menu, static_cast<Ui::UINT>(open.id), &text, Ui::MF_BYCOMMAND);
  EXPECT_EQ(text, L"開く");
  EXPECT_EQ(press('O', S::Ctrl), "quick");
  EXPECT_EQ(opened, 1);
  // At a language change the menu items leave and register again.
  shortcuts().removeIf([](const Shortcut& s) { return s.isMenuItem(); });
  ASSERT_EQ(shortcuts().commands.size(), 1u);
  EXPECT_EQ(shortcuts().commands[0].name, L"quick");
}

}  // namespace
