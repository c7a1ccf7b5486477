#pragma once
// What the side panels share: a docked window whose children live in one
// container over its rectangle, its configuration section, and the look of
// a list row (its state colour, a type icon, the trimmed name and the
// 2-pixel gap below it).
// User-interface thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "window/command_menu.h"
#include "control/widget_paint.h"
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

// The least size of a list panel: its title strip and three rows.
Window::WindowClient::MinimumSize listMinimumSize();

// Reads a section from the main ini file and saves it there when the
// saver goes (nothing is kept without a main ini file).
void loadConfig(System::Config& section, std::optional<System::Config::Saver>& saver);

}  // namespace Component
