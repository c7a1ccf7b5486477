#include "render/level_meter.h"

#include <algorithm>
#include <cmath>

#include "media/audio_buffer.h"

namespace Render {

namespace {

struct Measure {
  float peak = 0;
  float rms = 0;
};

// The peak of the absolute value: a signal whose positive half is weak
// still reads at its full swing.
Measure measure(const float* samples, std::uint32_t n) {
  Measure m;
  float sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    m.peak = std::max(m.peak, std::fabs(samples[i]));
    sum += samples[i] * samples[i];
  }
  m.rms = sum > 0 ? std::sqrt(sum / static_cast<float>(std::max<std::uint32_t>(n, 1))) : 0.0f;
  return m;
}

std::int32_t framesOf(double seconds, std::int32_t rate, std::int32_t scale) {
  return std::max(static_cast<std::int32_t>(std::lround(seconds * rate / scale)), 1);
}

}  // namespace

void LevelMeter::init(std::int32_t rate, std::int32_t scale) {
  std::lock_guard lock(mutex_);
  const std::int32_t fps = framesOf(1.0, rate, scale);
  for (LevelChannelState& state : states_) {
    state.hold = -60;
    state.level = -60;
    state.decay = static_cast<float>(kFallBack) / static_cast<float>(fps);
    state.holdStart = 0;
    state.holdLength = framesOf(kHoldTime, rate, scale);
  }
  for (Media::RmsMeter& meter : rms_) {
    meter.rewind();
    meter.resize(framesOf(kRmsTime, rate, scale));
  }
}

void LevelMeter::clear() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  for (LevelRecord::Channel& channel : reading_.channels) channel = LevelRecord::Channel{};
  for (LevelChannelState& state : states_) {
    state.hold = -60;
    state.level = -60;
    state.holdStart = 0;
  }
  for (Media::RmsMeter& meter : rms_) meter.rewind();
}

void LevelMeter::update(std::int32_t frame, const Media::AudioBuffer& buffer) {
  Measure measured[2];
  if (buffer.getSamples() > 0) {
    for (std::uint32_t c = 0; c < 2; ++c) measured[c] = measure(buffer.getChannel(c), buffer.getSamples());
  }
  std::lock_guard lock(mutex_);
  LevelRecord record;
  record.frame = frame;
  for (std::size_t c = 0; c < 2; ++c) {
    LevelChannelState& s = states_[c];
    const float peak = Media::amplitudeToDecibel(measured[c].peak);
    s.level = s.level - s.decay > peak ? s.level - s.decay : peak;
    if (std::int64_t{s.holdStart} < std::int64_t{frame} - s.holdLength || s.level > s.hold) {
      s.holdStart = frame;
      s.hold = s.level;
    }
    record.channels[c].level = s.level;
    record.channels[c].hold = s.hold;
    record.channels[c].rms = rms_[c].push(measured[c].rms);
  }
  queue_.push_back(record);
}

LevelRecord measureFrame(std::int32_t frame, const Media::AudioBuffer& buffer) {
  LevelRecord record;
  record.frame = frame;
  if (buffer.getSamples() == 0) return record;
  for (std::uint32_t c = 0; c < 2; ++c) {
    const Measure m = measure(buffer.getChannel(c), buffer.getSamples());
    const float peak = Media::amplitudeToDecibel(m.peak), rms = Media::amplitudeToDecibel(m.rms);
    record.channels[c] = {peak, rms, peak, rms};
  }
  return record;
}

LevelRecord LevelMeter::advanceTo(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  while (!queue_.empty() && queue_.front().frame <= frame) {
    reading_ = queue_.front();
    queue_.pop_front();
  }
  return reading_;
}

std::size_t LevelMeter::getQueuedCount() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

LevelZone levelZone(float decibel, std::int32_t thresholdRed, std::int32_t thresholdYellow) {
  if (decibel >= static_cast<float>(thresholdRed)) return LevelZone::Red;
  if (decibel >= static_cast<float>(thresholdYellow)) return LevelZone::Yellow;
  return LevelZone::Green;
}

}  // namespace Render
