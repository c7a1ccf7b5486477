#pragma once
// The edit model's command menus written into a window menu, so that the
// edit service's own items (scene, group and edit items) join a timeline
// menu.
#include <functional>
#include <string>
#include <utility>

#include "edit/neighbours.h"
#include "window/menu_builder.h"

namespace Component {

class CommandMenuBuilder : public Edit::CommandMenu {
 public:
  explicit CommandMenuBuilder(Window::MenuBuilder& menu) : menu_(menu) {}
  void insertItem(const std::wstring& text, std::function<void()> command, bool enabled) override {
    menu_.insertItem(text, std::move(command), {enabled});
  }
  void insertSeparator() override { menu_.insertSeparator(); }

 private:
  Window::MenuBuilder& menu_;
};

}  // namespace Component
