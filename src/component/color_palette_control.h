#pragma once
// The colour window's 8 x 8 palette: a click takes a cell's colour; the
// cell menu stores the window's colour in a cell, copies and pastes cells
// and names or unnames them as preset colours; the header's palette button
// switches palettes and creates palette files. Palette edits are saved at
// once and are not undone. User-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/palette.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorPaletteControl(EffectColorSettingComponent& window, Window::WindowControlContainer& container);

  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procMouseHover() override;
  void procPaint() override;

  // Shows the named palette, else the first one, and remembers its name.
  void setPalette(const std::wstring& name);
  // The palette menu of the header's button.
  void selectPalette();
  void fillPaletteMenu(Window::MenuBuilder& menu);
  void createPalette();
  void setPresetName(std::int32_t index);
  // The cell menu of cell index (the window's own menu for -1).
  void fillCellMenu(std::int32_t index, Window::MenuBuilder& menu);
  // The cell under a point in control coordinates.
  std::int32_t cellAt(std::int32_t x, std::int32_t y) const;
  // The tooltip text of a cell.
  std::wstring cellInfo(std::int32_t index) const;

  EffectColorSettingComponent& window;
  std::shared_ptr<Effect::Palette> palette;
  std::int32_t hoverIndex = -1;
  bool menuOpen = false;

 private:
  // Saves the palette and rebuilds the preset colours.
  void storePalette();
};

}  // namespace Component
