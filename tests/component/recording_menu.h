#pragma once
// A menu that records what a window puts into it, for tests: texts,
// states and sub-menus, and runs a chosen item's command.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/menu_builder.h"

class RecordingMenu : public Window::MenuBuilder {
 public:
  struct Entry {
    std::wstring text;  // empty for a separator
    std::function<void()> command;
    ItemState state;
    std::unique_ptr<RecordingMenu> sub;
  };

  void insertItem(const std::wstring& text, std::function<void()> command, ItemState state) override {
    entries.push_back({text, std::move(command), state, nullptr});
  }
  void insertSeparator() override { entries.push_back({}); }
  Window::MenuBuilder& insertSubMenu(const std::wstring& text) override {
    entries.push_back({text, nullptr, {}, std::make_unique<RecordingMenu>()});
    return *entries.back().sub;
  }
  void checkSubMenuEntry(const Window::MenuBuilder& subMenu) override {
    for (Entry& e : entries)
      if (e.sub.get() == &subMenu) e.state = {true, true, true};
  }

  // Item texts in order, separators as "-".
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> out;
    for (const Entry& e : entries) out.push_back(e.text.empty() ? L"-" : e.text);
    return out;
  }
  std::vector<std::wstring> checked() const {
    std::vector<std::wstring> out;
    for (const Entry& e : entries)
      if (e.state.checked) out.push_back(e.text);
    return out;
  }
  const Entry* find(const std::wstring& text) const {
    for (const Entry& e : entries) {
      if (e.text == text) return &e;
      if (e.sub)
        if (const Entry* inner = e.sub->find(text)) return inner;
    }
    return nullptr;
  }
  // Runs the item (searched in sub-menus too); false when there is none.
  bool choose(const std::wstring& text) const {
    const Entry* e = find(text);
    if (e == nullptr || !e->command) return false;
    e->command();
    return true;
  }

  std::vector<Entry> entries;
};
