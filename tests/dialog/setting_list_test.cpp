#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "dialog/dialog_items.h"
#include "dialog/setting_list_dialogs.h"
#include "dialog_fixture.h"
#include "effects/effect_mixins.h"
#include "fixture.h"
#include "list_view_input.h"
#include "plugin/input_plugin.h"
#include "plugin/input_service.h"
#include "window/menu.h"
#include "window/shortcut_manager.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;


template <typename List>
List& listOf(Dialog::DialogTemplate& dialog) {
  return static_cast<List&>(*dialog.rows.at(0));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class SettingListTest : public EditDialogFixture {
 protected:
};

constexpr std::int32_t kCtrl = 0x4000, kShift = 0x2000;

TEST_F(SettingListTest, KeysArePressedIntoTheirLinesAndSavedToKeyboardIni) {
  System::ServiceReference<Window::ShortcutManager> shortcutService;
  Window::ShortcutManager* shortcuts = Window::ShortcutManager::Get();
  Window::PopupMenu menu;
  const Window::MenuItem save = menu.insertItem(L"保存", {});
  shortcuts->registerCommand(L"ファイル:開く", kCtrl | 'O', [] {});
  shortcuts->registerCommand(L"ファイル:保存", kCtrl | 'S', {}, save.menu, save.id);
  shortcuts->registerCommand(L"編集:元に戻す", 0, [] {});
  using List = Dialog::ShortcutKeyDialog::List;

  Dialog::ShortcutKeyDialog dialog;
  std::wstring shownKey;
  play([&](Ui::HDIALOG d) {
    List& list = listOf<List>(dialog);
    Ui::HCONTROL view = list.control;
    Dialog::DialogItem* editor = list.columns[1].editor.get();
    click(view, cellCenter(view, 0, 1));
    ASSERT_TRUE(Ui::isControlVisible(editor->control));
    // Shift alone is no key; Ctrl+P is.
    Ui::pressKey(editor->control, 0x10 | kShift);
    Ui::pressKey(editor->control, kCtrl | 'P');
    click(view, cellCenter(view, 1, 1));
    shownKey = list.getItem(0)->getText(1);
    Ui::pressKey(editor->control, kCtrl | kShift | 'S');
    // The same key for a second command; its editor is still open at OK.
    click(view, cellCenter(view, 2, 1));
    Ui::pressKey(editor->control, kCtrl | 'P');
    pressOk(d);
  });
  ASSERT_TRUE(dialog.open());
  EXPECT_EQ(shownKey, L"Ctrl+P");
  EXPECT_EQ(shortcuts->commands[0].code, kCtrl | 'P');
  EXPECT_EQ(shortcuts->commands[1].code, kCtrl | kShift | 'S');
  EXPECT_EQ(shortcuts->commands[2].code, kCtrl | 'P');
  std::wstring itemText;
  Ui::getMenuString(save.menu, static_cast<Ui::UINT>(save.id), &itemText, Ui::MF_BYCOMMAND);
  EXPECT_EQ(itemText, L"保存\tCtrl+Shift+S");
  const std::string ini = readFile(Window::ShortcutManager::path());
  EXPECT_NE(ini.find("name=ファイル:開く"), std::string::npos) << ini;
  EXPECT_NE(ini.find("code=" + std::to_string(kCtrl | 'P')), std::string::npos) << ini;
  EXPECT_NE(ini.find("name=編集:元に戻す"), std::string::npos) << ini;

  // Back to the defaults: one line by its menu, then all; keyboard.ini
  // keeps no section.
  Dialog::ShortcutKeyDialog restore;
  std::wstring restoredOne;
  play([&](Ui::HDIALOG d) {
    List& list = listOf<List>(restore);
    contextCommand(list.control, cellCenter(list.control, 1, 0), L"ショートカットキーを標準に戻す");
    restoredOne = list.getItem(1)->getText(1);
    contextCommand(list.control, cellCenter(list.control, 0, 0), L"全てのショートカットキーを標準に戻す");
    pressOk(d);
  });
  ASSERT_TRUE(restore.open());
  EXPECT_EQ(restoredOne, L"Ctrl+S");
  EXPECT_EQ(shortcuts->commands[0].code, kCtrl | 'O');
  EXPECT_EQ(shortcuts->commands[2].code, 0);
  EXPECT_EQ(readFile(Window::ShortcutManager::path()).find('['), std::string::npos);

  // Cancelled: nothing changes.
  Dialog::ShortcutKeyDialog cancelled;
  play([&](Ui::HDIALOG d) {
    List& list = listOf<List>(cancelled);
    click(list.control, cellCenter(list.control, 0, 1));
    Ui::pressKey(list.columns[1].editor->control, 'Q');
    Ui::pressEscape(d);
  });
  EXPECT_FALSE(cancelled.open());
  EXPECT_EQ(shortcuts->commands[0].code, kCtrl | 'O');
}

TEST_F(SettingListTest, ExtensionsKeepOnlyLettersDigitsAndCommas) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* kept;
  } cases[] = {{L"MP4; Mov", L"MP4Mov"}, {L".mp4,.mov", L"mp4,mov"}, {L"a_b-c", L"a_b-c"}, {L"!?. ;", L""}};
  for (const Case& c : cases) EXPECT_EQ(Dialog::InputPluginDialog::filterExtText(c.typed), c.kept) << c.typed;
}

// A WAV file of a tenth of a second of silence.
void writeWave(const std::filesystem::path& path) {
  const std::uint32_t rate = 8000, samples = 800, bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out << std::string(bytes, '\0');
}

TEST_F(SettingListTest, PluginOrderAndExtensionsApplyAndDropCachedMedia) {
  System::ServiceReference<Plugin::InputService> inputService;
  Plugin::InputService* inputs = Plugin::InputService::Get();
  System::ServiceReference<Cache::CacheService> caches;
  using List = Dialog::InputPluginDialog::List;
  const std::filesystem::path wave = appData() / "tone.wav";
  writeWave(wave);
  ASSERT_NE(inputs->getInputFile(wave.wstring(), Plugin::InputService::kAudio), nullptr);
  ASSERT_EQ(inputs->getCachedFileCount(), 1u);
  const std::uint32_t generation = Effect::currentMediaGeneration();

  Dialog::InputPluginDialog dialog;
  std::vector<Plugin::InputPlugin*> shown;
  Plugin::InputPlugin* moved = nullptr;
  Ui::UINT settingState = 0;
  play([&](Ui::HDIALOG d) {
    List& list = listOf<List>(dialog);
    Ui::HCONTROL view = list.control;
    const int last = Ui::listViewGetItemCount(view) - 1;
    ASSERT_GE(last, 1);
    moved = list.getItemViewList().back()->plugin;
    const Ui::POINT from = cellCenter(view, last, 0), to = cellCenter(view, 0, 0);
    Ui::sendMouse(view, Ui::WM_LBUTTONDOWN, from.x, from.y);
    Ui::sendMouse(view, Ui::WM_MOUSEMOVE, to.x, to.y);
    Ui::sendMouse(view, Ui::WM_LBUTTONUP, to.x, to.y);
    // A built-in reader has no settings of its own.
    Ui::sendMouse(view, Ui::WM_RBUTTONDOWN, to.x, to.y);
    Platform::UiThread::post([&] {
      settingState = Ui::getMenuState(dialog.settingMenu, static_cast<Ui::UINT>(dialog.settingId), Ui::MF_BYCOMMAND);
      Ui::endMenu();
    });
    Ui::sendMouse(view, Ui::WM_RBUTTONUP, to.x, to.y);
    // The Enter key ends the edit of an extension.
    Dialog::DialogItem* editor = list.columns[1].editor.get();
    click(view, cellCenter(view, 0, 1));
    Ui::typeText(editor->control, L".WAV; Tone");
    Ui::pressKey(editor->control, 0x0D);
    EXPECT_FALSE(Ui::isControlVisible(editor->control));
    // Symbols only give the reader's own extensions back.
    click(view, cellCenter(view, 1, 1));
    Ui::typeText(editor->control, L"*.*");
    for (auto* item : list.getItemViewList()) shown.push_back(item->plugin);
    pressOk(d);
  });
  ASSERT_TRUE(dialog.open());
  EXPECT_NE(settingState & Ui::MF_GRAYED, 0u);
  ASSERT_EQ(shown.front(), moved);
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i]->priority, static_cast<std::int32_t>(i));
  EXPECT_EQ(moved->extText, L"wavtone");
  EXPECT_EQ(shown[1]->extText, L"") << "the reader's own list is kept as no override";
  // The inputs open their files again through the new tables.
  EXPECT_EQ(inputs->getCachedFileCount(), 0u);
  EXPECT_NE(Effect::currentMediaGeneration(), generation);
  EXPECT_EQ(inputs->getPlugins().front().get(), moved);
  EXPECT_EQ(inputs->getAudioTable().count(L"wavtone"), 1u);

  // Cancelled: the order stays.
  Dialog::InputPluginDialog cancelled;
  play([&](Ui::HDIALOG d) {
    List& list = listOf<List>(cancelled);
    list.moveItem(0, 1);
    Ui::pressEscape(d);
  });
  EXPECT_FALSE(cancelled.open());
  EXPECT_EQ(moved->priority, 0);
}

}  // namespace
}  // namespace DialogTest
