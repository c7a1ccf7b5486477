#pragma once
// The level meter of playback: the sound of every frame that arrives from
// the audio worker is measured into one record per frame (for two channels
// a peak level that falls back slowly, the held peak and a moving RMS
// level, all in dB between -60 and +60). Records queue ahead of the
// picture; the preview takes them off as the frames they belong to are
// shown, so the meter moves with the picture, not with the look-ahead.
//
// update runs on the audio worker; the rest on the user-interface thread.
// Every operation takes the meter's mutex, and update does its arithmetic
// before it takes it.
#include <cstdint>
#include <deque>
#include <mutex>

#include "media/rms_meter.h"

namespace Media {
class AudioBuffer;
}

namespace Render {

struct LevelRecord {
  struct Channel {
    float level = -60;  // peak after fall-back
    float rms = -60;
    float hold = -60;   // held peak
    float spare = -60;
  };
  std::int32_t frame = 0;
  // Channel 0 is the buffer's channel 0 (sent first in stereo output).
  Channel channels[2];
};

struct LevelChannelState {
  float hold = -60;
  float level = -60;
  float decay = 0;  // dB per frame
  std::int32_t holdStart = 0;
  std::int32_t holdLength = 1;
};

enum class LevelZone { Green, Yellow, Red };

class LevelMeter {
 public:
  static constexpr double kFallBack = 60.0;  // dB per second
  static constexpr double kHoldTime = 3.0;   // s
  static constexpr double kRmsTime = 0.4;    // s

  // For the frame rate rate ÷ scale (both positive).
  void init(std::int32_t rate, std::int32_t scale);
  // Empties the queue and lets every level fall to the floor.
  void clear();
  // Measures a frame's sound and queues its record.
  void update(std::int32_t frame, const Media::AudioBuffer& buffer);
  // Takes the records of the frames up to `frame` off the queue into the
  // current reading and returns that.
  LevelRecord advanceTo(std::int32_t frame);
  std::size_t getQueuedCount();

 private:
  std::mutex mutex_;
  std::deque<LevelRecord> queue_;
  LevelRecord reading_;
  LevelChannelState states_[2];
  Media::RmsMeter rms_[2];
};

// One frame's levels without fall-back or hold, for the preview of a
// single frame: each channel's peak and RMS in dB, held values equal.
LevelRecord measureFrame(std::int32_t frame, const Media::AudioBuffer& buffer);

// The zone of a level: red from the red threshold up, yellow from the
// yellow one, else green.
LevelZone levelZone(float decibel, std::int32_t thresholdRed, std::int32_t thresholdYellow);

}  // namespace Render
