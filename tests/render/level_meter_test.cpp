// The level meter fed with known signals at 30 frames per second: silence,
// a full-scale sine, a pulse that only swings negative, levels above full
// scale and a mono buffer; the readings the preview takes as frames show,
// the fall-back, the hold, the RMS window, and the zones of the thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "media/audio_buffer.h"
#include "render/level_meter.h"

namespace {

using Render::LevelMeter;
using Render::LevelRecord;
using Render::LevelZone;

constexpr std::uint32_t kSamples = 1600;  // one frame at 48000 Hz and 30 fps

// A frame of the signal, channel 0 and channel 1 from their own functions.
Media::AudioBuffer frameOf(const std::function<float(std::uint32_t)>& left,
                           const std::function<float(std::uint32_t)>& right) {
  Media::AudioBuffer buffer;
  buffer.resize(kSamples, 2);
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    buffer.getChannel(0)[i] = left(i);
    buffer.getChannel(1)[i] = right(i);
  }
  return buffer;
}

float silence(std::uint32_t) { return 0.0f; }
// 1200 Hz at 48000 Hz: 40 samples a period, sample 10 exactly 1.
float sine(std::uint32_t i) { return static_cast<float>(std::sin(2 * 3.14159265358979323846 * i / 40.0)); }
float negativePulse(std::uint32_t i) { return i % 100 < 10 ? -0.5f : 0.0f; }

class LevelMeterTest : public ::testing::Test {
 protected:
  void SetUp() override { meter_.init(30, 1); }
  // Feeds frames from `frame` on and returns the reading of the last.
  LevelRecord feed(std::int32_t& frame, const Media::AudioBuffer& buffer, int count = 1) {
    for (int i = 0; i < count; ++i) meter_.update(frame++, buffer);
    return meter_.advanceTo(frame - 1);
  }
  LevelMeter meter_;
};

TEST_F(LevelMeterTest, KnownSignalsReadTheirPeakAndRms) {
  struct Case {
    const char* name;
    float (*left)(std::uint32_t);
    float level, rms;  // after 12 frames, a whole RMS window
  };
  const float sineRms = 20.0f * std::log10(std::sqrt(0.5f));
  const float pulseRms = 20.0f * std::log10(std::sqrt(0.1f * 0.25f));
  const Case cases[] = {
      {"silence", &silence, -60.0f, -60.0f},
      {"full-scale sine", &sine, 0.0f, sineRms},
      {"negative pulse", &negativePulse, 20.0f * std::log10(0.5f), pulseRms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meter_.init(30, 1);
    meter_.clear();
    std::int32_t frame = 0;
    const LevelRecord r = feed(frame, frameOf(c.left, &silence), 12);
    EXPECT_EQ(r.frame, 11);
    EXPECT_NEAR(r.channels[0].level, c.level, 1e-4);
    EXPECT_NEAR(r.channels[0].hold, c.level, 1e-4);
    EXPECT_NEAR(r.channels[0].rms, c.rms, 1e-3);
    EXPECT_EQ(r.channels[1].level, -60.0f);
    EXPECT_EQ(r.channels[1].rms, -60.0f);
  }
}

TEST_F(LevelMeterTest, AboveFullScaleReadsPositiveUpToTheCeiling) {
  std::int32_t frame = 0;
  LevelRecord r = feed(frame, frameOf([](std::uint32_t) { return 2.0f; }, [](std::uint32_t) { return 1e6f; }));
  EXPECT_NEAR(r.channels[0].level, 20.0f * std::log10(2.0f), 1e-4);
  EXPECT_EQ(r.channels[1].level, 60.0f);
  EXPECT_EQ(r.channels[1].hold, 60.0f);
}

TEST_F(LevelMeterTest, ThePeakFallsTwoDecibelsAFrameAndIsHeldNinetyFrames) {
  std::int32_t frame = 0;
  feed(frame, frameOf(&sine, &sine));
  const Media::AudioBuffer quiet = frameOf(&silence, &silence);
  for (int k = 1; k <= 29; ++k) {
    const LevelRecord r = feed(frame, quiet);
    ASSERT_NEAR(r.channels[0].level, -2.0f * k, 1e-3) << k;
    ASSERT_NEAR(r.channels[0].hold, 0.0f, 1e-4) << k;
  }
  EXPECT_EQ(feed(frame, quiet).channels[0].level, -60.0f) << "not below the floor";
  // The hold lets go once more than 90 frames have passed since frame 0.
  LevelRecord r = feed(frame, quiet, 90 - frame);
  EXPECT_NEAR(r.channels[0].hold, 0.0f, 1e-4);
  r = feed(frame, quiet);  // frame 90
  EXPECT_NEAR(r.channels[0].hold, 0.0f, 1e-4);
  r = feed(frame, quiet);  // frame 91
  EXPECT_EQ(r.channels[0].hold, -60.0f);
  // The RMS window of 12 frames has long held only silence.
  EXPECT_EQ(r.channels[0].rms, -60.0f);
}

TEST_F(LevelMeterTest, TheReadingFollowsTheShownFrameAndClearDropsWhatIsQueued) {
  std::int32_t frame = 0;
  const Media::AudioBuffer loud = frameOf(&sine, &sine);
  for (int i = 0; i < 5; ++i) meter_.update(frame++, loud);
  EXPECT_EQ(meter_.getQueuedCount(), 5u);
  EXPECT_EQ(meter_.advanceTo(-1).channels[0].level, -60.0f) << "nothing shown yet";
  EXPECT_EQ(meter_.advanceTo(2).frame, 2);
  EXPECT_EQ(meter_.getQueuedCount(), 2u);
  meter_.clear();
  EXPECT_EQ(meter_.getQueuedCount(), 0u);
  const LevelRecord r = meter_.advanceTo(100);
  EXPECT_EQ(r.frame, 2) << "the frame stays";
  for (const LevelRecord::Channel& c : r.channels) {
    EXPECT_EQ(c.level, -60.0f);
    EXPECT_EQ(c.rms, -60.0f);
    EXPECT_EQ(c.hold, -60.0f);
    EXPECT_EQ(c.spare, -60.0f);
  }
}

TEST_F(LevelMeterTest, MonoSoundGivesBothChannelsTheSameValues) {
  Media::AudioBuffer mono;
  mono.resize(kSamples, 1);
  for (std::uint32_t i = 0; i < kSamples; ++i) mono.getChannel(1)[i] = 0.25f * sine(i);
  std::int32_t frame = 0;
  const LevelRecord r = feed(frame, mono, 3);
  EXPECT_NEAR(r.channels[0].level, 20.0f * std::log10(0.25f), 1e-4);
  EXPECT_EQ(r.channels[0].level, r.channels[1].level);
  EXPECT_EQ(r.channels[0].rms, r.channels[1].rms);
  EXPECT_EQ(r.channels[0].hold, r.channels[1].hold);
}

TEST(LevelZoneTest, ThresholdsSplitTheScaleIntoThreeZones) {
  struct Case {
    float decibel;
    LevelZone zone;
  };
  for (const Case c : {Case{-60.0f, LevelZone::Green}, Case{-20.5f, LevelZone::Green}, Case{-20.0f, LevelZone::Yellow},
                       Case{-3.5f, LevelZone::Yellow}, Case{-3.0f, LevelZone::Red}, Case{6.0f, LevelZone::Red}}) {
    SCOPED_TRACE(c.decibel);
    EXPECT_EQ(Render::levelZone(c.decibel, -3, -20), c.zone);
  }
}

}  // namespace
