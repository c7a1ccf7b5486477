#pragma once
// What the side panels share: a docked window whose children live in one
// container over its rectangle, the look of a list row (its state colour,
// a type icon, the trimmed name and the 2-pixel gap below it), and the
// edit model's command menus filled into a window menu.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <algorithm>

#include "control/widget_paint.h"
#include "edit/neighbours.h"
#include "system/config.h"
#include "window/menu_builder.h"
#include "window/window_client.h"
#include "window/window_control.h"

namespace Component {

class SidePanelComponent : public Window::WindowClientRenderTarget {
 public:
  SidePanelComponent(std::string windowId, std::wstring title, const DefaultPlacement& defaults);

  // Every child, unless the window is hidden.
  void procPaint() override;
  void procMove() override { container.updateLayout(); }

  Window::WindowControlContainer container;
};

// A row of "ListItemHeight" h and its gap: the background over (0, 0) to
// (width, h), the icon in (3, 3) to (h - 3, h - 3), the name from x = h
// trimmed to nameWidth, and the gap in Grouping.
void paintListRow(Window::WindowControlRenderTarget& row, std::size_t background, Platform::D2d::Bitmap& icon,
                  const std::wstring& name, std::int32_t nameWidth, bool disabled);

// Reads a section from the main ini file and saves it there when the
// saver goes (nothing is kept without a main ini file).
void loadConfig(System::Config& section, std::optional<System::Config::Saver>& saver);

// The edit model's menu entries in a window menu.
class CommandMenuAdapter : public Edit::CommandMenu {
 public:
  explicit CommandMenuAdapter(Window::MenuBuilder& menu) : menu_(menu) {}
  void insertItem(const std::wstring& text, std::function<void()> command, bool enabled) override {
    menu_.insertItem(text, std::move(command), {.enabled = enabled});
  }
  void insertSeparator() override { menu_.insertSeparator(); }

 private:
  Window::MenuBuilder& menu_;
};

}  // namespace Component
