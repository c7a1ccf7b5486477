#pragma once
// The plain item rows: check, check button, colour, integer, layer range,
// one-line string, push button and multi-line text. Each writes back
// through the row base's protocol (item_control.h): a check, a colour, a
// string or a text change is one undo step; a slider or hex-field gesture
// is one undo step from its start to its end. While a string or a text is
// typed into, the failures of the object's code are told without a box
// (Plugin::TypedCode).
#include <cstdint>
#include <string>

#include "component/item_control.h"
#include "control/button_input.h"
#include "control/check_button.h"
#include "control/edit_control.h"
#include "control/scroll_bar.h"
#include "control/slider_input.h"
#include "control/text_button.h"
#include "effect/effect_items.h"
#include "script/script_failure_notice.h"

namespace Component {

class EffectItemCheckControl : public EffectItemControl<Effect::EffectItemCheck> {
 public:
  EffectItemCheckControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                         Effect::EffectItem& item);
  void updateValue() override { checkBox.checked = item->value; }
  void write(bool value);

  Control::CheckButtonControl checkBox;
  Control::TextControl label;
};

class EffectItemCheckButtonControl : public EffectItemControl<Effect::EffectItemCheckButton> {
 public:
  EffectItemCheckButtonControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                               Effect::EffectItem& item);
  void updateValue() override { button.checked = item->value; }
  void write(bool value);

  Control::CheckTextButtonControl button;
};

// "rrggbb" with blanks around it, each pair read from its leading
// hexadecimal digits; false when a pair has none or the length is not six.
bool parseHexColor(const std::wstring& text, std::uint8_t (&rgb)[3]);

class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
 public:
  EffectItemColorControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                         Effect::EffectItem& item);
  ~EffectItemColorControl() override;
  void updateValue() override;
  void procPickColor(const std::uint8_t* rgb) override;

  // One undo step: the colour set, the rows and the colour window reloaded.
  void applyColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void startPick();
  void showPresetMenu();
  void typed(const std::wstring& text);

  bool picking = false;
  Control::TextIconButtonControl nameButton;
  Control::ButtonInputControl hexField;
  Control::BitmapButtonControl pickButton;
  Control::RectControl swatch;
  Control::TextControl info;

 private:
  Edit::UpdateSection openColorChange(bool record);
  void paintSwatch(Control::RectControl& rect);
};

// The integer row; type 12 items (layer ranges) record the object's layer
// range and let the section recompute the layer's control scopes.
class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
 public:
  EffectItemIntegerControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                           Effect::EffectItem& item, bool layerRange);
  void updateValue() override { slider.setValue(item->value); }

  bool layerRange;
  Control::TextControl label;
  Control::SliderInputControl slider;
};

class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
 public:
  EffectItemStringControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                          Effect::EffectItem& item);
  void updateValue() override;
  void procMove() override;

  Control::TextControl label;
  Control::EditControl edit;
  Plugin::TypedCode typing;
};

class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
 public:
  EffectItemButtonControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                          Effect::EffectItem& item);

  Control::TextButtonControl button;
};

class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
 public:
  EffectItemTextControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                        Effect::EffectItem& item);
  ~EffectItemTextControl() override;
  void procPaint() override;
  void procMove() override;
  bool hookKey(std::uint32_t key);

  Control::EditControl edit;
  Control::EditScrollBarControl scrollBar;
  Plugin::TypedCode typing;
};

// The value area of a row on part of the panel width: no left margin when
// it does not start at the left edge.
void placeOnSpan(EffectItemBaseControl& row, float startFraction, float endFraction);

}  // namespace Component
