#pragma once
// The level meter at the right of the preview: two vertical bars from -60
// dB at the bottom to 0 dB at the top, green, yellow and red zones split by
// the player's thresholds, lit up to the peak, with the held peak and the
// RMS level as markers; while playback runs and the pointer rests on it the
// dB scale is written beside. The left bar shows the left channel.
// User-interface thread only.
#include <cstdint>

#include "render/level_meter.h"
#include "window/window_control.h"

namespace Component {

class LevelMeterControl : public Window::WindowControlRenderTarget {
 public:
  explicit LevelMeterControl(Window::WindowControlContainer& container);

  // The reading to show; repaints when shown.
  void setLevels(const Render::LevelRecord& record);
  // Pixels up from the bottom for a level in dB.
  std::int32_t levelHeight(float decibel) const;

  void procPaint() override;
  void procMove() override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }

  Render::LevelRecord levels;
  // Geometry from procMove.
  std::int32_t meterHeight = 1, baseline = 0, bar1Left = 2, bar2Left = 0, barWidth = 1;
  std::int32_t markerThickness = 3, yellowHeight = 0, redHeight = 0;

 private:
  void drawBar(std::int32_t left, const Render::LevelRecord::Channel& channel);
  void drawLabels();
};

}  // namespace Component
