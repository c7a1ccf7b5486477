#pragma once
// The button family: small drawn widgets from which panels and settings
// windows build their controls. A button acts when the left button goes
// down, not on release: the press is taken without a drag (the release
// then counts as handled), the button repaints and its click callback runs.
// Hover, leave and the end of a press only repaint, so the state colour
// follows the mouse. Missing callbacks are skipped.
//
// Callers assign texts, bitmaps, brushes and flags and repaint themselves.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "media/render_target.h"
#include "system/timer.h"
#include "window/window_control.h"

namespace Control {

class ButtonControl : public Window::WindowControlRenderTarget {
 public:
  ButtonControl(Window::WindowControlContainer& container, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);
  ButtonControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                std::int32_t bottom);

  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }
  void procCaptureLost() override { procPaint(); }
  // The tooltip text below the cursor, until the mouse moves.
  void procMouseHover() override;

  std::function<void(ButtonControl&)> onClick;
  std::wstring tooltip;

 protected:
  // The press without a drag: the captured target is pressed and its release handled.
  void takePress();
};

// Shapes of the family's icons, in fractions of the button.
namespace Shapes {
extern const Media::Shape kMinus;
extern const Media::Shape kPlus;
extern const Media::Shape kClear;
}  // namespace Shapes

class IconButtonControl : public ButtonControl {
 public:
  using ButtonControl::ButtonControl;
  void procPaint() override;

  const Media::Shape* icon = nullptr;
  bool selected = false;
  Platform::D2d::Brush* background = nullptr;
  Platform::D2d::Brush* iconBrush = nullptr;
};

// Clicks once at the press, again after the key-repeat delay and then at
// the key-repeat interval until the press ends.
class RepeatClickButtonControl : public IconButtonControl {
 public:
  using IconButtonControl::IconButtonControl;
  ~RepeatClickButtonControl() override { timer.clear(); }

  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procCaptureLost() override;

  std::function<void(ButtonControl&)> onBegin;
  std::function<void(ButtonControl&)> onEnd;
  System::Timer timer;
  // The period the timer was last started with, in milliseconds.
  std::uint32_t timerPeriod = 0;

 private:
  void click();
};

class BitmapButtonControl : public ButtonControl {
 public:
  using ButtonControl::ButtonControl;
  void procPaint() override;

  Platform::D2d::Bitmap* bitmap = nullptr;
  bool selected = false;
  Platform::D2d::Brush* background = nullptr;
};

}  // namespace Control

namespace Component {

// A bitmap button whose value changes by a vertical drag: every 2 pixels
// upward add 1. Subclasses read, describe and apply (clamped) the value.
class SliderButtonControl : public Control::BitmapButtonControl {
 public:
  using BitmapButtonControl::BitmapButtonControl;

  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;

  virtual std::int32_t getSliderValue() = 0;
  virtual std::wstring getSliderText() = 0;
  virtual void setSliderValue(std::int32_t start, std::int32_t delta) = 0;

  std::int32_t startValue = 0;
};

}  // namespace Component
