#pragma once
// The colour window: edits one colour item of one object, its target. It
// follows the focused object (the first colour item of its first effect),
// can be pointed at any colour item of that object from its header, and
// shows itself when a colour row points it at an item. It keeps a working
// colour with its hue, saturation and value beside it, so that black and
// grey keep the hue the user chose; the preview with its second swatch,
// the RGB and HSV sliders, the wheel, the palette and a pick of a screen
// pixel change it, and each change is written to the target with undo (a
// drag or a swap is one undo step). A single change is written at once; the
// steps of a drag are written once the frame being drawn lets the data go,
// and the drag's end writes its last colour before the undo step is
// committed. User-interface thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "component/color_controls.h"
#include "component/color_palette_control.h"
#include "component/item_target.h"
#include "control/button_control.h"
#include "control/simple_controls.h"
#include "edit/edit_service.h"
#include "edit/neighbours.h"
#include "effect/effect_items.h"
#include "system/config.h"
#include "system/event_service.h"
#include "undo/color_setting_undo.h"
#include "undo/undo_service.h"
#include "window/window_client.h"

namespace Component {

class EffectColorSettingComponent;

using Color4 = std::array<float, 4>;

class EffectColorSettingHeader : public Window::WindowControlRenderTarget {
 public:
  EffectColorSettingHeader(EffectColorSettingComponent& window, Window::WindowControlContainer& container,
                           std::int32_t height);
  void procPaint() override;
  void procMove() override { children.updateLayout(); }
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }
  void procPickColor(const std::uint8_t* rgb) override;
  // The pick of a screen pixel.
  void startPick();

  EffectColorSettingComponent& window;
  Window::WindowControlContainer children;
  Control::RectControl icon;
  Control::TextControl titleText;
  Control::LayoutControl buttons;
  Control::BitmapButtonControl pickButton;
  Control::BitmapButtonControl paletteButton;
  Control::IconButtonControl closeButton;
};

class EffectColorPreviewControl : public Window::WindowControlRenderTarget {
 public:
  EffectColorPreviewControl(EffectColorSettingComponent& window, Window::WindowControlContainer& container);
  void procMove() override;
  void procMouseMove(std::int32_t x, std::int32_t y) override;
  void procMouseLeave() override;
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procPaint() override;
  bool overSwatch(std::int32_t x, std::int32_t y) const { return x >= cornerX && y >= cornerY; }

  EffectColorSettingComponent& window;
  std::int32_t cornerX = 0, cornerY = 0;
  bool swatchHovered = false;
};

class EffectColorSettingComponent : public Window::WindowClientRenderTarget,
                                    public Edit::ColorWindow,
                                    public ColorSettingTarget {
 public:
  EffectColorSettingComponent();
  ~EffectColorSettingComponent() override;

  void setFocusObject(const std::shared_ptr<Edit::Object>& object);
  // Edits the item of the object (nothing when no effect of its chain holds
  // it) and shows the window.
  void setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor* item);
  void clearTarget();
  void updateValue() override;
  // Changes the working colour without writing it; the same bytes change
  // nothing, black keeps hue and saturation, grey keeps the hue.
  void setColor(const Color4& rgba);
  // Sets hue, saturation and value and the colour they make.
  void setHsv(float hue, float saturation, float value);
  // Writes the working colour into the target (with undo unless a gesture
  // holds the group open; inside a gesture once the data is free); without
  // a target only the panels follow.
  void applyColor();
  void updateHeader();
  void showTargetMenu();
  void repaintControls();
  // Opens and closes the undo group of a gesture (with a target only); the
  // end writes the step still waiting first.
  void beginGesture();
  void endGesture();
  Effect::EffectItemColor* targetItem() const { return target.get<Effect::EffectItemColor>(); }

  void procPaint() override;
  void procMove() override;
  void addMenuItems(Window::MenuBuilder& menu) override;

  ColorValues getColorValues() const override;
  void setColorValues(const ColorValues& values) override;

  Edit::EditService* editService;
  Event::EventService* eventService;
  Undo::UndoService* undoService;
  std::int32_t colorCircleAngle = 60;
  std::wstring selectPalette;
  EffectItemTarget target;
  Color4 color{0, 0, 0, 1};
  Color4 secondColor{0, 0, 0, 1};
  Color4 copyColor{0, 0, 0, 1};
  float hue = 0, saturation = 0, value = 0;
  std::int32_t marginWidth;
  std::int32_t itemHeight;

  Window::WindowControlContainer container;
  EffectColorSettingHeader header;
  Control::RectControl separator;
  EffectColorPreviewControl preview;
  EffectColorInputRGBControl rgbPanel;
  EffectColorCircleControl wheel;
  EffectColorInputHSVControl hsvPanel;
  EffectColorPaletteControl palette;

 private:
  void reloadPanels();
  bool gesture_ = false;
  System::Config config_{"Window.setting.color"};
  System::Config::Int angleKey_{config_, "ColorCircleAngle", &colorCircleAngle};
  System::Config::Path paletteKey_{config_, "SelectPalette", &selectPalette};
  std::optional<System::Config::Saver> saver_;
  System::Installer installed_;
};

}  // namespace Component
