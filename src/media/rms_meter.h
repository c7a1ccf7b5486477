#pragma once
// A moving RMS level over the last `length` frames of one channel: each
// frame pushes its own RMS value, and the meter gives the RMS of the window
// in decibels, between -60 and +60.
#include <cstdint>
#include <vector>

namespace Media {

class RmsMeter {
 public:
  // A window of `length` frames (at least 1); entries already there keep
  // their values, new ones are silent.
  void resize(std::int32_t length);
  // Starts over at the window's first entry; the values stay.
  void rewind() { position = 0; }
  // Moves the window on by one frame; returns its level in dB.
  float push(float rms);

  std::int32_t position = 0;
  std::int32_t length = 1;
  std::vector<float> window = std::vector<float>(1, 0.0f);  // squared RMS values
};

// 20 × log10(amplitude) limited to -60 ... +60; -60 for nothing.
float amplitudeToDecibel(float amplitude);

}  // namespace Media
