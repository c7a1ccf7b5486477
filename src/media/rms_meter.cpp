#include "media/rms_meter.h"

#include <algorithm>
#include <cmath>

namespace Media {

namespace {

// Sixteen lanes, as vector code adds them, then the rest one by one.
float sumOf(const std::vector<float>& values) {
  constexpr std::size_t kLanes = 16;
  float lanes[kLanes] = {};
  std::size_t i = 0;
  for (; i + kLanes <= values.size(); i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] += values[i + k];
  float sum = 0;
  for (float lane : lanes) sum += lane;
  for (; i < values.size(); ++i) sum += values[i];
  return sum;
}

}  // namespace

float amplitudeToDecibel(float amplitude) {
  if (!(amplitude > 0)) return -60.0f;
  return std::clamp(20.0f * std::log10(amplitude), -60.0f, 60.0f);
}

void RmsMeter::resize(std::int32_t frames) {
  length = std::max(frames, 1);
  window.resize(static_cast<std::size_t>(length), 0.0f);
  if (position >= length) position = 0;
}

float RmsMeter::push(float rms) {
  window[static_cast<std::size_t>(position)] = rms * rms;
  position = (position + 1) % length;
  const float sum = sumOf(window);
  if (!(sum > 0)) return -60.0f;
  return amplitudeToDecibel(std::sqrt(sum / static_cast<float>(length)));
}

}  // namespace Media
