#pragma once
// The ruler above the timeline's object area: time labels and ticks, the
// frame-range selection and the current frame. Presses and wheel turns go
// on to the object area, so pressing or dragging here moves the current
// frame (with Shift selecting a frame range). User-interface thread only.
#include <cstdint>
#include <vector>

#include "edit/edit_service.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Component {

class EditComponent;

class TimeGaugeControl : public Edit::EditInstance, public Window::WindowControlRenderTarget {
 public:
  struct Tick {
    std::int32_t frame;
    std::int32_t x;
    bool major;
  };

  TimeGaugeControl(Window::WindowControlContainer& container, EditComponent& owner);

  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseWheel(std::int32_t x, std::int32_t y, std::int32_t delta) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procPaint() override;

  void fillContextMenu(Window::MenuBuilder& menu);
  // Frames between minor ticks at a zoom and UI scale: about ten pixels,
  // never less than one frame.
  static std::int32_t minorStep(std::int32_t zoom, float uiScale);
  // The ticks from the first visible frame across a width; labels go on
  // the major ones, including one just left of the view.
  static std::vector<Tick> ticks(std::int32_t zoom, std::int32_t firstFrame, std::int32_t width, float uiScale);
  // "%02d:%02d:%02d.%02d" of a frame.
  static std::wstring label(std::int32_t frame, std::int32_t rate, std::int32_t scale);

  EditComponent& owner;

 private:
  // The press goes on to the object area, which takes the capture.
  void forwardPress(std::int32_t x, std::int32_t y, bool right);
};

}  // namespace Component
