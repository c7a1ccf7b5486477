#pragma once
// The menus that the edit model and the effects fill through
// Edit::CommandMenu, shown as the user interface's own: an adapter onto a
// menu being built, and the context menu at the cursor that serves
// Edit::CommandUi::showPopupMenu. User-interface thread only.
#include <functional>

#include "edit/neighbours.h"
#include "window/menu_builder.h"

namespace Window {

class CommandMenuAdapter final : public Edit::CommandMenu {
 public:
  explicit CommandMenuAdapter(MenuBuilder& menu) : menu_(menu) {}
  void insertItem(const std::wstring& text, std::function<void()> command, bool enabled) override;
  void insertSeparator() override;

 private:
  MenuBuilder& menu_;
};

// A context menu at the cursor that fill builds; the chosen item's command
// runs after the menu closes.
void showCommandPopupMenu(const std::function<void(Edit::CommandMenu&)>& fill);

}  // namespace Window
