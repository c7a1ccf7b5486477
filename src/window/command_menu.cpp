#include "window/command_menu.h"

#include "window/menu.h"

namespace Window {

void CommandMenuAdapter::insertItem(const std::wstring& text, std::function<void()> command, bool enabled) {
  MenuBuilder::ItemState state;
  state.enabled = enabled;
  menu_.insertItem(text, std::move(command), state);
}

void CommandMenuAdapter::insertSeparator() { menu_.insertSeparator(); }

void showCommandPopupMenu(const std::function<void(Edit::CommandMenu&)>& fill) {
  PopupMenu menu;
  CommandMenuAdapter adapter(menu);
  fill(adapter);
  menu.show();
}

}  // namespace Window
