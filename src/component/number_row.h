#pragma once
// The number row: the item's name button (its movement menu; its icon
// opens the time-control window or the movement's settings) and one or two
// slider inputs. With whole sections shown ("SectionViewMode" 2, or 1 for
// two-value items) the sliders show the current section's start and end
// values, otherwise one slider shows the current point's value. A slider
// drag is one undo step that also changes the linked items of the other
// selected objects.
#include <cstdint>

#include "component/item_control.h"
#include "control/slider_input.h"
#include "control/text_button.h"
#include "effect/number_item.h"

namespace Component {

class EffectItemNumberControl : public EffectItemControl<Effect::EffectItemNumber> {
 public:
  EffectItemNumberControl(Window::WindowControlContainer& container, std::shared_ptr<Effect::EffectBase>& effect,
                          Effect::EffectItem& item);
  ~EffectItemNumberControl() override;

  void updateValue() override;
  void showPendingValue(const Effect::EffectItem& copy) override;
  void onSectionChanged() override;
  void procMove() override;
  // Shown and typed values pass through the converters; the display step
  // becomes the sliders' step.
  void setDisplayConversion(Control::SliderInputControl::Conversion toDisplay,
                            Control::SliderInputControl::Conversion fromDisplay, double displayStep);

  bool isPairMode() const;
  std::int32_t getSectionIndex() const;
  void applyValue(std::int32_t index, double value);
  void recordUndo();
  void showSectionMenu();

  std::int32_t valueCount = 0;
  std::int32_t sectionIndex = 0;
  Control::TextIconButtonControl nameButton;
  Control::LayoutControl sliderArea;
  Control::SliderInputControl startSlider;
  Control::SliderInputControl endSlider;

 private:
  void updateName();
  // The sliders show the values of the item or of a copy of it.
  void showValues(const Effect::EffectItemNumber& source);
  void applyRange(Control::SliderInputControl& slider);
  void iconClicked();
};

}  // namespace Component
