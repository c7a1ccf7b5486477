// "ファイル": new, open, the recent and backup lists, save, save as, the
// file outputs and the two ways out.
#include <string>
#include <vector>

#include "dialog/message_box.h"
#include "edit/edit_service.h"
#include "edit/file_history.h"
#include "menu/main_menus.h"
#include "platform/ui/window.h"
#include "plugin/output_service.h"
#include "system/translate_service.h"
#include "window/window_service.h"

namespace Menu {

namespace {

Edit::EditService* edit() { return Edit::EditService::Get(); }

void openProject() {
  Edit::EditService* service = edit();
  if (service == nullptr || !service->confirmDiscardProject()) return;
  std::wstring path = service->project.path;
  const std::wstring filter(L"ProjectFile (*.tvp2)\0*.tvp2\0AllFile (*.*)\0*.*\0\0", 46);
  if (Dialog::showOpenFileDialog(path, filter)) service->loadProject(path, false, true);
}

void closeMainWindow() {
  if (Window::WindowService* windows = Window::WindowService::Get())
    Platform::Ui::postMessage(windows->getWindow(), Platform::Ui::WM_CLOSE, 0, 0);
}

std::vector<std::wstring> historyTexts(const Edit::FileHistory& history) {
  std::vector<std::wstring> texts;
  for (const std::wstring* path : history.getPathList()) texts.push_back(*path);
  return texts;
}

// A sub-menu listing a history, newest first; an entry opens its project.
using HistoryOf = Edit::FileHistory& (*)(Edit::EditService&);

void addHistoryMenu(Window::WindowMenu& top, const wchar_t* title, HistoryOf history) {
  Window::BaseMenu& sub = top.addSubMenu(title);
  top.insertItemList(
      sub.menu, Edit::FileHistory::kMaxEntries,
      [history](std::int32_t index) {
        if (Edit::EditService* service = edit()) {
          const std::wstring path = history(*service).getPath(index);
          if (!path.empty()) service->loadProject(path, true, true);
        }
      },
      [history] {
        Edit::EditService* service = edit();
        return service != nullptr ? historyTexts(history(*service)) : std::vector<std::wstring>();
      });
}

// One item per output plugin, fixed when the menu is built.
void addOutputMenu(Window::WindowMenu& top) {
  Window::BaseMenu& sub = top.addSubMenu(L"ファイル出力");
  Plugin::OutputService* outputs = Plugin::OutputService::Get();
  if (outputs == nullptr) return;
  std::vector<std::wstring> names;
  for (const auto& plugin : outputs->getPlugins())
    names.push_back(Translate::translate(Translate::Table::Menu, plugin->getName().c_str()));
  Window::WindowMenu::ItemList& list = top.insertItemList(
      sub.menu, static_cast<std::int32_t>(names.size()),
      [](std::int32_t index) {
        if (Plugin::OutputService* service = Plugin::OutputService::Get()) service->outputFile(index);
      },
      [names] { return names; });
  list.setShortcut(top);
}

}  // namespace

void FileMenu::createMenu() {
  Window::WindowMenu& m = *menu_;
  addCommand(m, L"プロジェクトを新規作成", kCtrl | 'N', [] {
    if (Edit::EditService* service = edit()) service->createProject();
  });
  addCommand(m, L"プロジェクトを開く", kCtrl | 'O', &openProject);
  addHistoryMenu(m, L"最近使ったプロジェクト",
                 [](Edit::EditService& service) -> Edit::FileHistory& { return service.projectHistory; });
  addHistoryMenu(m, L"バックアップしたプロジェクト",
                 [](Edit::EditService& service) -> Edit::FileHistory& { return service.backupHistory; });
  m.insertSeparator();
  addCommand(m, L"プロジェクトを保存", kCtrl | 'S', [] {
    if (Edit::EditService* service = edit()) service->saveCurrentProject();
  });
  addCommand(m, L"プロジェクトを別名で保存", kCtrl | kShift | 'S', [] {
    if (Edit::EditService* service = edit()) service->saveProjectAs();
  });
  m.insertSeparator();
  addOutputMenu(m);
  m.insertSeparator();
  addCommand(m, L"プロジェクトを保存して終了", 0, [] {
    if (Edit::EditService* service = edit()) service->saveCurrentProject();
    closeMainWindow();
  });
  addCommand(m, L"終了", 0, &closeMainWindow);
}

}  // namespace Menu
