#pragma once
// The player bar under the preview: the time counter, the seek bar over the
// scene, the play, stop, frame-step, section-step and range buttons, and at
// its right end the volume and zoom buttons. It follows the current and the
// playing frame, the timeline's visible range and the frame-range selection.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "control/button_control.h"
#include "control/track_bar.h"
#include "edit/edit_service.h"
#include "window/menu_builder.h"
#include "window/window_control.h"

namespace Render {
class MoviePlayer;
}

namespace Component {

class PreviewControl;

// The time of the shown frame, centred.
class TimeCounterControl : public Window::WindowControlRenderTarget {
 public:
  using WindowControlRenderTarget::WindowControlRenderTarget;
  void procPaint() override;
  // The playing frame's time while the scene plays, else the current
  // frame's, in hours, minutes, seconds and hundredths.
  static std::wstring getText();
};

// Drags the playback volume (0 ... 100 %), or picks it from a menu.
class VolulmeButtonControl : public SliderButtonControl {
 public:
  using SliderButtonControl::SliderButtonControl;
  std::int32_t getSliderValue() override;
  std::wstring getSliderText() override;
  void setSliderValue(std::int32_t start, std::int32_t delta) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procCaptureLost() override;
  void addVolumeMenu(Window::MenuBuilder& menu);
};

// Zooms the canvas by a vertical drag, pans it with the right button, and
// offers the zoom list.
class ZoomButtonControl : public Control::BitmapButtonControl {
 public:
  ZoomButtonControl(Window::WindowControlContainer& container, PreviewControl& canvas,
                    std::function<std::int32_t()> fitZoom);
  void procLButtonDown(std::int32_t x, std::int32_t y) override;
  void procRButtonDown(std::int32_t x, std::int32_t y) override;
  void procMouseDrag(std::int32_t dx, std::int32_t dy) override;
  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procCaptureLost() override;
  std::wstring zoomText() const;

  enum class Mode { Zoom, Pan } mode = Mode::Zoom;
  std::int32_t startZoom = 0;
  std::int32_t startX = 0, startY = 0;

 private:
  PreviewControl& canvas_;
  std::function<std::int32_t()> fitZoom_;
};

class PlayerNavigateControl : public Window::WindowControlRenderTarget {
 public:
  enum Button { Play, Stop, PrevFrame, NextFrame, PrevSection, NextSection, RangeStart, RangeEnd, ButtonCount };

  // height: "PlayerControlHeight"; fitZoom gives the canvas's fit zoom.
  PlayerNavigateControl(Window::WindowControlContainer& container, std::int32_t height, PreviewControl& canvas,
                        std::function<std::int32_t()> fitZoom);
  ~PlayerNavigateControl() override;

  void updateState();
  void updateButtons();
  // The range buttons' selection for a frame.
  void setRangeStart();
  void setRangeEnd();
  void addContextItems(Window::MenuBuilder& menu);

  void procContextMenu(std::int32_t x, std::int32_t y) override;
  void procPaint() override;
  void procMove() override;

  std::int32_t barHeight;
  Window::Rect inner;
  Window::WindowControlContainer children;
  TimeCounterControl counter;
  Control::TrackBarControl seekBar;
  std::unique_ptr<Control::IconButtonControl> buttons[ButtonCount];
  VolulmeButtonControl volume;
  ZoomButtonControl zoom;

 private:
  void setSelection(std::int32_t start, std::int32_t end);
  void onPlayState(bool playing);
  Render::MoviePlayer* player() const;

  Edit::EditService* editService_;
  std::shared_ptr<PlayerNavigateControl*> self_;
};

}  // namespace Component
