#pragma once
// The pop-up menus of the user's preset colours (the named cells of the
// palettes) and of the installed fonts, filled by the one rule of menu
// defines: hidden ones left out, in their order, under sub-menus named by
// the parts of their label.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect/palette.h"
#include "media/font_manager.h"
#include "window/menu_builder.h"

namespace Component {

// The defines that are not hidden, in the given order, each under the
// sub-menus its label names ("\" between titles, empty titles skipped),
// the current one marked.
template <typename Define>
void fillDefineMenu(Window::MenuBuilder& menu, const std::vector<Define*>& defines,
                    const std::function<void(Define&)>& choose,
                    const std::function<bool(const Define&)>& current = nullptr) {
  std::map<std::wstring, Window::MenuBuilder*> subMenus;
  for (Define* define : defines) {
    if (define->hide != 0) continue;
    Window::MenuBuilder* target = &menu;
    std::wstring path;
    std::size_t begin = 0;
    while (begin < define->label.size()) {
      const std::size_t end = std::min(define->label.find(L'\\', begin), define->label.size());
      const std::wstring title = define->label.substr(begin, end - begin);
      begin = end + 1;
      if (title.empty()) continue;
      path += L'\\' + title;
      auto [entry, added] = subMenus.try_emplace(path, nullptr);
      if (added) entry->second = &target->insertSubMenu(title);
      target = entry->second;
    }
    const bool marked = current != nullptr && current(*define);
    target->insertItem(define->getDisplayName(), [define, choose] { choose(*define); },
                       {.checked = marked, .radio = marked});
  }
}

// The font whose family name is current, exactly, is marked.
void fillFontMenu(Window::MenuBuilder& menu, const std::wstring& current,
                  const std::function<void(Media::FontDefine&)>& choose);
void fillPresetColorMenu(Window::MenuBuilder& menu,
                         const std::function<void(Effect::PresetColorDefine&)>& choose);

}  // namespace Component
