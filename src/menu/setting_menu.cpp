// "設定": one item per settings dialog, each titled with its item's text.
// "その他": the plugin and script lists, the data folders, the web site and
// the version box; none of these is a keyboard command.
#include <string>
#include <vector>

#include "dialog/backup_dialog.h"
#include "dialog/list_view_row.h"
#include "dialog/menu_define_dialog.h"
#include "dialog/message_box.h"
#include "dialog/setting_list_dialogs.h"
#include "dialog/settings_dialogs.h"
#include "effect/effect_service.h"
#include "menu/main_menus.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell.h"
#include "plugin/input_service.h"
#include "plugin/output_service.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/notice.h"
#include "system/translate_service.h"
#include "system/version.h"

namespace Menu {

namespace {

// The dialog class built on the stack with the item's text as its title.
template <typename Dialog>
void openDialog() {
  Dialog dialog;
  dialog.open();
}

// The menu-define dialogs take their title from the item.
template <typename Dialog>
std::function<void()> openTitled(const wchar_t* title) {
  return [title] {
    Dialog dialog(title);
    dialog.open();
  };
}

// A read-only list of (information, kind), 550 and 150 wide; lines
// without a text per column are left out.
void showInformationList(const wchar_t* title, const wchar_t* firstColumn,
                         const std::vector<std::vector<std::wstring>>& lines) {
  Dialog::ListViewDialog dialog(title);
  dialog.columns = {{firstColumn, 550}, {L"種別", 150}};
  dialog.size = 700;
  for (const std::vector<std::wstring>& line : lines)
    if (line.size() == dialog.columns.size()) dialog.lines.push_back(line);
  dialog.open();
}

std::wstring dialogText(const wchar_t* text) { return Translate::translate(Translate::Table::Dialog, text); }

void showPluginInformation() {
  std::vector<std::vector<std::wstring>> lines;
  if (Plugin::InputService* inputs = Plugin::InputService::Get())
    for (const auto& plugin : inputs->getPlugins())
      if (!plugin->getInformation().empty()) lines.push_back({plugin->getInformation(), dialogText(L"入力プラグイン")});
  if (Plugin::OutputService* outputs = Plugin::OutputService::Get())
    for (const auto& plugin : outputs->getPlugins())
      if (!plugin->getInformation().empty()) lines.push_back({plugin->getInformation(), dialogText(L"出力プラグイン")});
  showInformationList(L"プラグイン情報", L"プラグイン", lines);
}

void showScriptInformation() {
  Effect::EffectService* effects = Effect::EffectService::Get();
  showInformationList(L"スクリプト情報", L"スクリプト情報",
                      effects != nullptr ? effects->getScriptList() : std::vector<std::vector<std::wstring>>());
}

// Nothing may open folders on this desktop (no opener, or none for
// folders): the user is told where the folder is instead. The opener's
// verdict may come long after, inside another box: told.
void openFolder(const std::wstring& folder) {
  std::wstring path = folder;
  System::FileName::expandVariable(path);
  Platform::Ui::shellOpen(path, [path] {
    const wchar_t* text = System::File::isDirectory(path) ? L"フォルダを開くプログラムが見つかりませんでした"
                                                          : L"フォルダが見つかりませんでした";
    const std::wstring shown = Translate::translate(Translate::Table::Message, text);
    System::Notice::tell({System::Notice::Box::Kind::Warning, shown + L"\n" + System::displayPath(path),
                          Dialog::kProgramTitle, nullptr, {}});
  });
}

void showVersion() {
  Dialog::showBox(std::wstring(Dialog::kProgramTitle) + L"\nversion " + System::programVersion(), Dialog::kProgramTitle,
                  Platform::Ui::MB_ICONINFORMATION);
}

}  // namespace

void SettingMenu::createMenu() {
  Window::WindowMenu& m = *menu_;
  addCommand(m, L"ショートカットキーの設定", 0, &openDialog<Dialog::ShortcutKeyDialog>);
  addCommand(m, L"オブジェクト追加メニューの設定", 0, openTitled<Dialog::EffectMenuDialog>(L"オブジェクト追加メニューの設定"));
  addCommand(m, L"トラックバー移動メニューの設定", 0, openTitled<Dialog::MovementMenuDialog>(L"トラックバー移動メニューの設定"));
  addCommand(m, L"時間制御メニューの設定", 0, openTitled<Dialog::MovementParamsMenuDialog>(L"時間制御メニューの設定"));
  addCommand(m, L"プリセット色メニューの設定", 0, openTitled<Dialog::PresetColorMenuDialog>(L"プリセット色メニューの設定"));
  addCommand(m, L"フォントメニューの設定", 0, openTitled<Dialog::FontMenuDialog>(L"フォントメニューの設定"));
  addCommand(m, L"入力プラグインの設定", 0, &openDialog<Dialog::InputPluginDialog>);
  addCommand(m, L"バックアップ履歴の設定", 0, &openDialog<Dialog::BackupDialog>);
  addCommand(m, L"キャッシュサイズの設定", 0, &openDialog<Dialog::CacheSizeDialog>);
  addCommand(m, L"ファイル出力の設定", 0, &openDialog<Dialog::OutputFileSettingDialog>);
  addCommand(m, L"共通操作の設定", 0, &openDialog<Dialog::GeneralSettingDialog>);
  addCommand(m, L"画面の設定", 0, &openDialog<Dialog::DislpaySettingDialog>);
  addCommand(m, L"ログの設定", 0, &openDialog<Dialog::LogSettingDialog>);
  addCommand(m, L"言語の設定", 0, &openDialog<Dialog::LanguageDialog>);
}

void EtcMenu::createMenu() {
  Window::WindowMenu& m = *menu_;
  m.insertItem(L"プラグイン情報", &showPluginInformation);
  m.insertItem(L"スクリプト情報", &showScriptInformation);
  m.insertSeparator();
  Window::BaseMenu& folders = m.addSubMenu(L"アプリケーションデータ");
  for (const auto& [text, variable] : System::FileName::kDataFolders) {
    const std::wstring path = variable;
    folders.insertItem(text, [path] { openFolder(path); });
  }
  Window::BaseMenu& web = m.addSubMenu(L"ウェブサイト");
  web.insertItem(L"Tavren Montax2 ウェブサイト", [] { Platform::Ui::shellOpen(System::kProgramWebSite); });
  m.insertSeparator();
  m.insertItem(L"バージョン情報", &showVersion);
}

}  // namespace Menu
