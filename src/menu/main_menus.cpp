#include "menu/main_menus.h"

#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "window/shortcut_manager.h"
#include "window/window_service.h"

namespace Menu {

namespace {

Window::WindowMenu& barMenu(std::int32_t position) { return Window::WindowService::Get()->topMenu(position); }

}  // namespace

Window::MenuItem MenuBase::addCommand(Window::BaseMenu& parent, const wchar_t* text, std::int32_t key,
                                      std::function<void()> command, std::function<bool()> enabled) {
  const Window::MenuItem item = parent.insertItem(text, std::move(command));
  if (enabled) item.setEnableCondition(std::move(enabled));
  item.setShortcut(key);
  return item;
}

MainMenus::MainMenus()
    : file(barMenu(0)), edit(barMenu(1)), display(barMenu(2)), setting(barMenu(3)), etc(barMenu(4)) {
  createMenus();
}

void MainMenus::createMenus() {
  for (MenuBase* menu : std::initializer_list<MenuBase*>{&file, &edit, &display, &setting, &etc}) {
    menu->getMenu().updateTitle();
    menu->createMenu();
  }
}

void MainMenus::rebuild() {
  Window::WindowService* windows = Window::WindowService::Get();
  if (windows == nullptr) return;
  windows->clearMenus();
  if (Window::ShortcutManager* shortcuts = Window::ShortcutManager::Get())
    shortcuts->removeIf([](const Window::Shortcut& shortcut) { return shortcut.isMenuItem(); });
  createMenus();
  if (windows->getWindow() != nullptr) {
    Platform::Ui::drawMenuBar(windows->getWindow());
    windows->paint();
  }
  if (Edit::EditService* edit = Edit::EditService::Get()) {
    Edit::UpdateSection section = edit->beginUpdate();
    section.settingsRebuild = true;
    section.timeWindow = true;
    section.colorWindow = true;
    section.textWindow = true;
    section.objectListeners = true;
    section.layerListeners = true;
    section.sceneListeners = true;
    section.sceneId = edit->project.currentSceneId;
  }
}

void rebuildUserInterface() {
  if (MainMenus* menus = MainMenus::Get()) menus->rebuild();
}

}  // namespace Menu
