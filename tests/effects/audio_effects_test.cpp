// The sound of a frame: two objects through the audio filters, their
// outputs and nested audio group controls, against the gains worked out by
// hand, with guard values past every buffer's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "edit/object.h"
#include "effects/audio_filters.h"
#include "effects/group_control.h"
#include "effects/outputs.h"
#include "media/audio_buffer.h"

namespace {

constexpr float kGuard = 1000.0f;
constexpr float kTolerance = 1e-5f;

// Room in a plane past its samples: planes hold whole groups of 8.
std::uint32_t padded(std::uint32_t samples) { return (samples + 7) / 8 * 8; }

// A buffer of f(channel, sample), with guard values in its padding.
std::unique_ptr<Media::AudioBuffer> makeSound(std::uint32_t samples, std::uint32_t channels,
                                              float (*f)(std::uint32_t, std::uint32_t)) {
  auto sound = std::make_unique<Media::AudioBuffer>();
  sound->resize(samples, channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    float* plane = sound->getChannel(c);
    for (std::uint32_t i = 0; i < padded(samples); ++i) plane[i] = i < samples ? f(c, i) : kGuard;
  }
  return sound;
}

void expectGuards(const Media::AudioBuffer& sound) {
  for (std::uint32_t c = 0; c < sound.getChannels(); ++c) {
    for (std::uint32_t i = sound.getSamples(); i < padded(sound.getSamples()); ++i)
      EXPECT_EQ(sound.getChannel(c)[i], kGuard) << "channel " << c << " sample " << i;
  }
}

class AudioEffectsTest : public ::testing::Test {
 protected:
  AudioEffectsTest() {
    scene_->rate = 30;
    scene_->scale = 1;
  }

  // An object of frames start..end with its chain, as a walk would hold it.
  std::shared_ptr<Edit::Object> object(std::int32_t start, std::int32_t end, std::int32_t layer = 0) {
    return std::make_shared<Edit::Object>(start, end, layer);
  }

  Render::RenderAudioObject context(const std::shared_ptr<Edit::Object>& current, std::int32_t frame) {
    Render::RenderAudioObject a;
    a.scene = scene_;
    a.frame = frame;
    a.framePosition = frame;
    a.currentObject = current;
    a.object = current;
    if (current) Render::SectionTime::set(a.section, *current, frame, frame);
    a.sampleRate = 600;
    return a;
  }

  // A filter chain then the output, as an audio object task runs them.
  static void play(Render::RenderAudioObject a, std::vector<Effect::EffectBase*> filters, Effect::EffectBase& output,
                   Media::AudioBuffer& frame, std::unique_ptr<Media::AudioBuffer> sound) {
    for (Effect::EffectBase* filter : filters) sound = filter->filterAudio(a, std::move(sound));
    output.outputAudio(a, frame, *sound);
  }

  std::shared_ptr<Effect::SceneTiming> scene_ = std::make_shared<Effect::SceneTiming>();
};

float rampLeft(std::uint32_t c, std::uint32_t i) { return c == 0 ? 0.1f * (i + 1) : -0.05f * (i + 1); }
float constantOne(std::uint32_t, std::uint32_t) { return 1.0f; }
float mixedChannels(std::uint32_t c, std::uint32_t i) { return c == 0 ? 0.25f + i : 0.75f - i; }

TEST_F(AudioEffectsTest, TwoObjectsMixWithTheirVolumesPansAndNestedGroups) {
  // Groups: the outer one halves both sides, the inner one at 80 with a
  // pan of 25 to the right; the objects sit in the inner one.
  auto outer = object(0, 99, 0);
  auto outerControl = std::make_shared<Effect::GroupAudioControl>();
  outerControl->volume.setValue(50, 0);
  outer->effects.push_back(outerControl);
  auto inner = object(0, 99, 1);
  auto innerControl = std::make_shared<Effect::GroupAudioControl>();
  innerControl->volume.setValue(80, 0);
  innerControl->pan.setValue(25, 0);
  inner->effects.push_back(innerControl);

  auto a0 = context(outer, 10);
  outerControl->controlAudio(a0);
  auto a1 = context(inner, 10);
  a1.groupAudioObject = outer;
  innerControl->controlAudio(a1);
  EXPECT_FLOAT_EQ(innerControl->leftGain, 0.3f);   // 0.8 x 0.75 x 0.5
  EXPECT_FLOAT_EQ(innerControl->rightGain, 0.4f);  // 0.8 x 0.5

  Media::AudioBuffer frame;
  frame.resize(20, 2);
  frame.clear();
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t i = 20; i < padded(20); ++i) frame.getChannel(c)[i] = kGuard;

  // A stereo object through a volume filter (50, pan 40) and a playback
  // at 200 with pan -50: left 0.5 x 0.6 x 2, right 0.5 x 2 x 0.5.
  auto first = object(0, 40, 2);
  Effect::AudioVolume volume;
  volume.volume.setValue(50, 0);
  volume.pan.setValue(40, 0);
  Effect::AudioOutput firstOutput;
  firstOutput.volume.setValue(200, 0);
  firstOutput.pan.setValue(-50, 0);
  auto firstContext = context(first, 10);
  firstContext.groupAudioObject = inner;
  play(firstContext, {&volume}, firstOutput, frame, makeSound(20, 2, rampLeft));

  // A mono object whose sound ends 7 samples into the frame.
  auto second = object(0, 10, 3);
  Effect::AudioOutput secondOutput;
  auto secondContext = context(second, 10);
  secondContext.groupAudioObject = inner;
  play(secondContext, {}, secondOutput, frame, makeSound(13, 1, constantOne));

  for (std::uint32_t i = 0; i < 20; ++i) {
    const float mono = i < 13 ? 1.0f : 0.0f;
    EXPECT_NEAR(frame.getChannel(0)[i], 0.6f * 0.3f * rampLeft(0, i) + 0.3f * mono, kTolerance) << i;
    EXPECT_NEAR(frame.getChannel(1)[i], 0.5f * 0.4f * rampLeft(1, i) + 0.4f * mono, kTolerance) << i;
  }
  expectGuards(frame);
}

TEST_F(AudioEffectsTest, AnObjectLongerThanTheFrameWritesOnlyTheFramesSamples) {
  Media::AudioBuffer frame;
  frame.resize(13, 2);
  frame.clear();
  for (std::uint32_t c = 0; c < 2; ++c)
    for (std::uint32_t i = 13; i < padded(13); ++i) frame.getChannel(c)[i] = kGuard;
  Effect::AudioOutput output;
  auto sound = makeSound(29, 2, constantOne);
  auto a = context(object(0, 99), 0);
  output.outputAudio(a, frame, *sound);
  for (std::uint32_t i = 0; i < 13; ++i) EXPECT_EQ(frame.getChannel(0)[i], 1.0f);
  expectGuards(frame);
  expectGuards(*sound);
}

TEST_F(AudioEffectsTest, VolumesAndPansOfFiltersOutputsAndGroups) {
  struct Case {
    double filterVolume, filterPan, outputPan, groupVolume, groupPan;
    float left, right;
  };
  const Case cases[] = {
      {100, 100, -100, 100, 0, 0, 0},  // the filter silences the left, the output the right
      {100, 0, 100, 100, 0, 0, 1},     // the output's pan 100 silences the left
      {100, 0, -100, 100, 0, 1, 0},
      {100, 0, 0, 0, 60, 0, 0},        // a silent group mutes whatever its pan
      {100, 0, 0, 100, 100, 0, 1},
      {100, 0, 0, 100, -100, 1, 0},
      {50, 100, 0, 100, 0, 0, 0.5f},   // volume 50, pan 100: left 0, right 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filterVolume << " " << c.filterPan << " " << c.outputPan << " "
                                    << c.groupVolume << " " << c.groupPan);
    auto group = object(0, 99, 0);
    auto control = std::make_shared<Effect::GroupAudioControl>();
    control->volume.setValue(c.groupVolume, 0);
    control->pan.setValue(c.groupPan, 0);
    group->effects.push_back(control);
    auto g = context(group, 0);
    control->controlAudio(g);

    Effect::AudioVolume volume;
    volume.volume.setValue(c.filterVolume, 0);
    volume.pan.setValue(c.filterPan, 0);
    Effect::AudioOutput output;
    output.pan.setValue(c.outputPan, 0);
    Media::AudioBuffer frame;
    frame.resize(8, 2);
    frame.clear();
    auto a = context(object(0, 99, 1), 0);
    a.groupAudioObject = group;
    play(a, {&volume}, output, frame, makeSound(8, 2, constantOne));
    EXPECT_NEAR(frame.getChannel(0)[3], c.left, kTolerance);
    EXPECT_NEAR(frame.getChannel(1)[3], c.right, kTolerance);
  }
}

TEST_F(AudioEffectsTest, NestedGroupsAtFiftyGiveAQuarter) {
  auto outer = object(0, 99, 0);
  auto outerControl = std::make_shared<Effect::GroupAudioControl>();
  outerControl->volume.setValue(50, 0);
  outer->effects.push_back(outerControl);
  Effect::GroupAudioControl inner;
  inner.volume.setValue(50, 0);
  auto a = context(outer, 0);
  outerControl->controlAudio(a);
  a.groupAudioObject = outer;
  inner.controlAudio(a);
  EXPECT_FLOAT_EQ(inner.leftGain, 0.25f);
  EXPECT_FLOAT_EQ(inner.rightGain, 0.25f);
}

TEST_F(AudioEffectsTest, MovieOutputTakesItsVolumeAndAMonoFrameTakesBothSidesOfAnObject) {
  Effect::MovieOutput movie;
  movie.volume.setValue(50, 0);
  Media::AudioBuffer frame;
  frame.resize(10, 2);
  frame.clear();
  auto a = context(object(0, 99), 0);
  movie.outputAudio(a, frame, *makeSound(10, 1, constantOne));
  EXPECT_FLOAT_EQ(frame.getChannel(0)[9], 0.5f);
  EXPECT_FLOAT_EQ(frame.getChannel(1)[9], 0.5f);

  // A one-channel frame is both sides: a mono object lands in it with the
  // sum of the two gains, and a stereo object's two sides both land.
  Media::AudioBuffer mono;
  mono.resize(10, 1);
  mono.clear();
  Effect::AudioOutput output;
  output.pan.setValue(50, 0);  // gains 0.5 and 1
  output.outputAudio(a, mono, *makeSound(10, 1, constantOne));
  EXPECT_FLOAT_EQ(mono.getChannel(0)[4], 1.5f);
  output.pan.setValue(0, 0);
  output.outputAudio(a, mono, *makeSound(10, 2, mixedChannels));
  EXPECT_FLOAT_EQ(mono.getChannel(0)[4], 1.5f + mixedChannels(0, 4) + mixedChannels(1, 4));
}

TEST_F(AudioEffectsTest, FadeRampsEachFramesBlock) {
  // 30 frames a second, 20 samples a frame; the object covers frames 10 to 40.
  struct Case {
    double in, out;
    std::int32_t frame;
    float first, last;  // gains of samples 0 and 19
  };
  const float frameSeconds = 1.0f / 30;
  const Case cases[] = {
      {0, 0, 10, 1, 1},                                        // no fade leaves the sound
      {0.5, 0, 10, 0, frameSeconds / 0.5f * 19 / 20},          // rises from silence
      {0.5, 0, 17, 7 * frameSeconds / 0.5f, (7 + 19.0f / 20) * frameSeconds / 0.5f},
      {10, 0, 39, 29 * frameSeconds / 10, (29 + 19.0f / 20) * frameSeconds / 10},  // never reaches 1
      {0, 0.5, 40, 0, 0},                                      // the last frame is silent
      {0, 0.5, 39, frameSeconds / 0.5f, frameSeconds / 0.5f * (1 - 19.0f / 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " " << c.out << " " << c.frame);
    Effect::AudioFadeFilter fade;
    fade.fadeIn.setValue(c.in, 0);
    fade.fadeOut.setValue(c.out, 0);
    for (std::uint32_t channels : {1u, 2u}) {
      auto a = context(object(10, 40), c.frame);
      auto sound = fade.filterAudio(a, makeSound(20, channels, constantOne));
      for (std::uint32_t ch = 0; ch < channels; ++ch) {
        EXPECT_NEAR(sound->getChannel(ch)[0], c.first, 1e-4f);
        EXPECT_NEAR(sound->getChannel(ch)[19], c.last, 1e-4f);
      }
      expectGuards(*sound);
    }
  }
}

TEST_F(AudioEffectsTest, MonoSumsBothChannelsByTheirWeights) {
  struct Case {
    double ratio;
    float right, left;  // weights
  };
  const Case cases[] = {
      {-100, 0, 1}, {100, 1, 0}, {0, 1, 1}, {-50, 0.5f, 1}, {50, 1, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Effect::AudioMonoFilter mono;
    mono.ratio.setValue(c.ratio, 0);
    auto a = context(object(0, 99), 0);
    auto sound = mono.filterAudio(a, makeSound(11, 2, mixedChannels));
    for (std::uint32_t i = 0; i < 11; ++i) {
      const float expected = c.right * mixedChannels(1, i) + c.left * mixedChannels(0, i);
      EXPECT_NEAR(sound->getChannel(0)[i], expected, kTolerance) << i;
      EXPECT_NEAR(sound->getChannel(1)[i], expected, kTolerance) << i;
    }
    expectGuards(*sound);
  }
  // Identical channels double; a mono block passes as it is.
  Effect::AudioMonoFilter mono;
  auto a = context(object(0, 99), 0);
  auto same = mono.filterAudio(a, makeSound(9, 2, constantOne));
  EXPECT_FLOAT_EQ(same->getChannel(0)[8], 2.0f);
  EXPECT_FLOAT_EQ(same->getChannel(1)[8], 2.0f);
  auto single = mono.filterAudio(a, makeSound(9, 1, constantOne));
  EXPECT_FLOAT_EQ(single->getChannel(0)[8], 1.0f);
}

}  // namespace
