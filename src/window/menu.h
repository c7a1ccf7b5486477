#pragma once
// Native menus whose items carry callbacks instead of command numbers
// chosen by hand. A root menu hands out command ids (40000 and up, never
// reused while it lives) and keeps the id -> callback table; sub-menus share
// their root's table. The main window's menu bar is a root with five fixed
// top menus whose items can be enabled, checked and re-labelled by
// conditions each time a menu opens, filled with numbered lists, and bound
// to keyboard shortcuts. Context menus are root menus of their own, shown
// at the cursor, that run the chosen callback themselves.
//
// Item texts pass through the "Menu" translation table. A failing menu
// call raises the composed exception naming the call and the place.
//
// User-interface thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/menu.h"
#include "window/menu_builder.h"

namespace Window {

using Platform::Ui::HMENU;

class RootMenu;

// An inserted item: the native menu that holds it and its command id.
struct MenuItem {
  HMENU menu = nullptr;
  std::int32_t id = 0;
  // For the main menus: the (untranslated) title of the top menu.
  std::wstring topTitle;

  void setRadioCheck() const;
  // Conditions asked each time a menu of the bar opens.
  void setEnableCondition(std::function<bool()> condition) const;
  void setCheckCondition(std::function<bool()> condition) const;
  void setTextProvider(std::function<std::wstring()> label) const;
  // The translated top-menu title, ":" and the item's text (without the
  // key text after a tab).
  std::wstring getCommandName() const;
  // Binds the item to a keyboard shortcut (0: none by default).
  void setShortcut(std::int32_t defaultCode) const;
};

class BaseMenu : public MenuBuilder {
 public:
  // A sub-menu appended to the parent under the (translated) title.
  BaseMenu(BaseMenu& parent, const std::wstring& title);
  ~BaseMenu() override;
  BaseMenu(const BaseMenu&) = delete;
  BaseMenu& operator=(const BaseMenu&) = delete;

  MenuItem insertItem(const std::wstring& text, std::function<void()> callback);
  void insertSeparator() override;
  // The position of the item that holds the sub-menu, or -1.
  int getSubMenuPosition(HMENU subMenu) const;

  // MenuBuilder: an item with its state, and sub-menus that live as long
  // as this menu.
  void insertItem(const std::wstring& text, std::function<void()> command, ItemState state) override;
  MenuBuilder& insertSubMenu(const std::wstring& text) override;
  void checkSubMenuEntry(const MenuBuilder& subMenu) override;
  // A sub-menu appended under the text, living as long as this menu.
  BaseMenu& addSubMenu(const std::wstring& text);

  RootMenu* root;
  HMENU menu = nullptr;
  std::wstring topTitle;

 protected:
  // A root: its handle is made by the derived class.
  BaseMenu();

 private:
  friend class WindowMenuManager;
  std::vector<std::unique_ptr<BaseMenu>> subMenus_;
};

class RootMenu : public BaseMenu {
 public:
  static constexpr std::int32_t kFirstCommand = 40000;

  // Stores the callback under a new id.
  std::int32_t addCommand(std::function<void()> callback);
  // Runs the callback of the id; an unknown id or an empty callback does
  // nothing. A command acts on the data as the hand left it: a released
  // gesture's steps still waiting for the frames are written first.
  void runCommand(std::int32_t id);

  std::unordered_map<std::int32_t, std::function<void()>> commands;
};

// A context menu.
class PopupMenu : public RootMenu {
 public:
  PopupMenu();
  ~PopupMenu() override;
  // Shows the menu at the cursor until an item is chosen or it closes;
  // onClose runs in either case, then the chosen item's callback.
  void show(const std::function<void()>& onClose = {});
  // True while a context menu is open or its command runs.
  static bool isActive();
  // Where the menu whose command runs was opened (screen pixels); none
  // outside a command. A dialog that command opens appears there, not
  // where the pointer went to choose the item.
  static std::optional<Platform::Ui::POINT> commandOrigin();
};

class WindowMenuManager;

// One top menu of the menu bar.
class WindowMenu : public BaseMenu {
 public:
  // A numbered list that fills a whole sub-menu.
  struct ItemList {
    HMENU subMenu = nullptr;
    std::int32_t firstId = 0;
    std::int32_t count = 0;
    std::function<std::vector<std::wstring>()> source;
    // Bound to shortcuts: never refilled.
    bool fixed = false;

    // Empties the sub-menu and refills it from the source; numbered
    // labels read "&1 text" (cut to 520 characters).
    void updateItemList(bool numbered);
    // Fills the list once without numbers and binds every item to a
    // shortcut command named after the top menu and the item.
    void setShortcut(const WindowMenu& topMenu);
  };

  WindowMenu(WindowMenuManager& manager, const std::wstring& title, std::int32_t position);
  // Re-sets the bar text to the translated title.
  void updateTitle();
  // Reserves count ids, id k running onSelect(k), for a list that fills
  // the sub-menu.
  ItemList& insertItemList(HMENU subMenu, std::int32_t count, std::function<void(std::int32_t)> onSelect,
                           std::function<std::vector<std::wstring>()> source);

  WindowMenuManager& manager;
  std::wstring title;
  std::int32_t position;
};

// The main window's menu bar.
class WindowMenuManager : public RootMenu {
 public:
  static constexpr std::int32_t kTopMenuCount = 5;
  static const std::array<const wchar_t*, kTopMenuCount> kTopTitles;

  WindowMenuManager();
  ~WindowMenuManager() override;

  // Attaches the bar to the main window.
  void setWindowMenu(Platform::Ui::HWND window);
  // Deletes every item of the five top menus (their lists and conditions
  // go with them), before the menus are filled again.
  void clearMenus();
  // Whenever a menu of the bar opens: every enable, check and text
  // condition, then every item list.
  void refreshMenus();
  WindowMenu& topMenu(std::int32_t position) { return *topMenus[static_cast<std::size_t>(position)]; }

  std::array<std::unique_ptr<WindowMenu>, kTopMenuCount> topMenus;
  std::unordered_map<std::int32_t, std::function<bool()>> enableTable;
  std::unordered_map<std::int32_t, std::function<bool()>> checkTable;
  std::unordered_map<std::int32_t, std::function<std::wstring()>> textTable;
  std::vector<std::unique_ptr<WindowMenu::ItemList>> itemLists;
  Platform::Ui::HWND menuWindow = nullptr;
};

// The item's text up to its first tab, then a tab and the key text when
// there is one.
void setMenuItemShortcutText(HMENU menu, std::int32_t id, const std::wstring& keyText);
// The label, then the item's text from its first tab on.
void setMenuItemText(HMENU menu, std::int32_t id, const std::wstring& label);

}  // namespace Window
