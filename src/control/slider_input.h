#pragma once
// The numeric input of the settings windows: a value shown as centred text
// on a flat bar, changed by a horizontal drag (coarse, or fine with Shift),
// by a press that jumps to the pointer (direct mode), by the arrow keys
// during a drag, by auto-repeat minus and plus buttons at the ends, or by
// typing into an edit box that replaces the bar after a click.
//
// The value is an integer count of steps (units of 1/scale), so every value
// shown is exact and repeated drags never gather rounding error. An
// optional display conversion maps stored values to shown ones and back.
// The owner hears every change (value changed) and a begin/end pair around
// each group of changes, which brackets one undoable edit. setValue and
// setRange call no callback. User-interface thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "control/button_control.h"
#include "control/edit_control.h"
#include "resource/font_resource.h"
#include "window/window_control.h"

namespace Control {

// How drags move the value: kept by the object settings window from its
// "Setting" section ("SliderMoveMode", "SliderMoveRatio",
// "SliderDirectMove") and read at every layout and range change.
struct SliderDragSettings {
  // 0: 1.0 per pixel; 1: the range over the screen width; else over the control.
  std::int32_t moveMode = 1;
  std::int32_t moveRatio = 100;  // percent
  bool directMove = false;
};

class SliderInputControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
 public:
  static inline SliderDragSettings dragSettings;

  using Conversion = std::function<double(const double& value, const bool& isEnd)>;
  using Callback = std::function<void(SliderInputControl&)>;

  // Spans the parent from left to its right edge.
  SliderInputControl(Window::WindowControl& parent, std::int32_t left, std::int32_t top, std::int32_t bottom);

  void setRange(double defaultValue, double lo, double hi, double step);
  // Stores the value in range and shows it; no callback, no repaint.
  void setValue(double x);
  double getValue() const;
  void updateText();
  // Edit mode: the edit box in place of the bar, with the keyboard focus.
  void switchEditMode(bool on);
  // The typed text (in display units) plus delta units.
  void applyEditText(const std::wstring& typed, std::int32_t delta);

  void procPaint() override;
  void procMove() override;
  void setEnabled(bool on) override;
  bool buttonsShown() const { return minus_.visible; }
  // The edit box, for a Tab order of its owner.
  EditFocusGroup& editBox() { return edit_; }

  std::int32_t minimumTextWidth = 0;
  std::int32_t value = std::numeric_limits<std::int32_t>::max();
  std::int32_t defaultValue = 0;
  std::int32_t minimum = 0, maximum = 0;
  std::int32_t scale = 1;
  std::int32_t decimals = 0;
  float unitsPerPixel = 1.0f;
  std::int32_t coarseStep = 1;
  std::int32_t fineStep = 1;
  bool pinPointer = false;
  bool hideButtons = false;
  bool forceButtons = false;
  std::wstring text;
  std::wstring zeroLabel;
  Resource::TextFormat* textFormat = nullptr;
  bool startMark = false, endMark = false;
  bool showPosition = false;
  bool editGroupOpen = false;
  bool hasConversion = false;
  double conversionStep = 1.0;
  Conversion toDisplay, fromDisplay;
  Callback onChange, onBegin, onEnd;

 private:
  class SliderButton : public ButtonControl {
   public:
    SliderButton(SliderInputControl& owner, Window::WindowControlContainer& container);
    void procMouseMove(std::int32_t x, std::int32_t y) override;
    void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
    bool procDragKey(std::uint32_t key) override;
    void procLButtonDown(std::int32_t x, std::int32_t y) override;
    void procLButtonUp(std::int32_t x, std::int32_t y) override;
    void procCaptureLost() override;
    void procPaint() override;

    SliderInputControl& slider;
    std::int32_t startValue = 0;
    std::int32_t startX = 0;
    bool shift = false;
    bool direct = false;

   private:
    void readModifiers(bool& shiftHeld, bool& directMode) const;
    void jumpTo(std::int32_t localX);
  };

  class SliderEdit : public EditControl {
   public:
    SliderEdit(SliderInputControl& owner, Window::WindowControlContainer& container);
    bool procKeyDown(std::uint32_t key) override;
    void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
    void procKillFocus(Window::WindowMouse* next) override;
    void setGroupFocus(bool on) override;
    bool canFocus() override;

    SliderInputControl& slider;
  };

  void setupChildren();
  void updateSteps();
  bool isEnd() const { return endMark && !startMark; }
  void openGroup();
  void closeGroup();
  // Stores a value in units (clamped) when it differs and tells the owner.
  void apply(std::int32_t n);
  void showInEdit();

  Window::WindowControlContainer children_;
  RepeatClickButtonControl minus_;
  RepeatClickButtonControl plus_;
  SliderButton area_;
  SliderEdit edit_;
};

}  // namespace Control
