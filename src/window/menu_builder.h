#pragma once
// A menu being filled by a window: items with callbacks, separators and
// sub-menus. The menus of the user interface implement it; texts are
// translated by the menu.
#include <functional>
#include <string>

namespace Window {

class MenuBuilder {
 public:
  struct ItemState {
    bool enabled = true;
    bool checked = false;
    // A checked radio item shows a dot instead of a check mark.
    bool radio = false;
  };

  virtual ~MenuBuilder() = default;
  virtual void insertItem(const std::wstring& text, std::function<void()> command, ItemState state) = 0;
  virtual void insertSeparator() = 0;
  // The new sub-menu, appended under the text; valid while this menu lives.
  virtual MenuBuilder& insertSubMenu(const std::wstring& text) = 0;
  // Marks the entry that holds a sub-menu of this menu as the checked
  // radio entry (the sub-menu holds the current choice).
  virtual void checkSubMenuEntry(const MenuBuilder& subMenu) = 0;
};

}  // namespace Window
