// The movie player on the software device and SDL's dummy sound output,
// with the level meter that follows the frames shown.
// Scenes of a few seconds play tick by tick against a clock the test sets,
// so every due time is exact; the ticks are paced in real time because the
// sound output plays in real time. The sound reaching the voice is recorded
// on its way in: each sample holds its own position in the scene, so a gap,
// a repeat or a swap shows. One scene plays on the real loop with a slow
// render and the real clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "edit/edit_service.h"
#include "effects/builtin_effects.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "media/xaudio2_service.h"
#include "media_fixture.h"
#include "platform/os/ui_thread.h"
#include "platform/ui/application.h"
#include "render/neighbours.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "support/ui_support.h"
#include "system/event_service.h"
#include "system/installer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TestSupport::StandInEffect;

constexpr std::int32_t kWidth = 16;
constexpr std::int32_t kHeight = 8;
constexpr double kTick = Render::MoviePlayer::kTimerPeriod / 1000.0;

// The player's clock in nanoseconds, moved by the test.
struct TestClock {
  std::atomic<std::int64_t> ns{0};
  void advance(double seconds) { ns += std::llround(seconds * 1e9); }
  Render::MoviePlayer::Counter counter() {
    return {[this] { return ns.load(); }, 1000000000};
  }
};

struct Script {
  std::chrono::milliseconds renderSleep{0};  // each video render
  std::int32_t stallFrame = -1;              // an audio frame whose render sleeps
  std::chrono::milliseconds stall{0};
};
Script* g_script = nullptr;

// An 8 x 8 square whose red byte is the frame number (modulo 256).
struct FrameSquare : StandInEffect<FrameSquare> {
  static constexpr const wchar_t* kName = L"frame square";
  FrameSquare() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    if (g_script->renderSleep.count() > 0) std::this_thread::sleep_for(g_script->renderSleep);
    auto image = std::make_unique<Media::ResourceBuffer>(8, 8);
    const float color[4] = {static_cast<float>(context.frame % 256) / 255.0f, 0, 0, 1};
    image->clear(color);
    return image;
  }
};

struct Place : StandInEffect<Place> {
  static constexpr const wchar_t* kName = Effect::VideoOutput::kName;
  Place() : StandInEffect(Effect::kOutput, Effect::kVideo, 1) {}
  void outputVideo(Render::RenderObject&, Media::RenderBuffer& target, Media::ResourceBuffer& image) override {
    target.service->context->copySubresourceRegion(*target.texture, 0, 0, 0, *image.texture, nullptr);
  }
};

// Channel 0 holds each sample's position in the scene, channel 1 its negative.
struct Ramp : StandInEffect<Ramp> {
  static constexpr const wchar_t* kName = L"ramp";
  Ramp() : StandInEffect(Effect::kInput, Effect::kAudio, 2) {}
  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& a) override {
    if (a.frame == g_script->stallFrame) std::this_thread::sleep_for(g_script->stall);
    auto audio = std::make_unique<Media::AudioBuffer>();
    audio->resize(static_cast<std::uint32_t>(a.sampleCount), 2);
    for (std::int32_t j = 0; j < a.sampleCount; ++j) {
      audio->getChannel(0)[j] = static_cast<float>(a.samplePosition + j);
      audio->getChannel(1)[j] = -static_cast<float>(a.samplePosition + j);
    }
    return audio;
  }
};

struct Mix : StandInEffect<Mix> {
  static constexpr const wchar_t* kName = Effect::AudioOutput::kName;
  Mix() : StandInEffect(Effect::kOutput, Effect::kAudio, 2) {}
  void outputAudio(Render::RenderAudioObject&, Media::AudioBuffer& target, Media::AudioBuffer& audio) override {
    const std::uint32_t n = std::min(target.getSamples(), audio.getSamples());
    for (std::uint32_t j = 0; j < n; ++j) {
      target.getChannel(0)[j] += audio.getChannel(0)[j];
      target.getChannel(1)[j] += audio.getChannel(1)[j];
    }
  }
};

using TestSupport::builtinRow;
constexpr Effect::BuiltinEffect kStandIns[] = {builtinRow<FrameSquare>(), builtinRow<Place>(), builtinRow<Ramp>(),
                                               builtinRow<Mix>()};
std::span<const Effect::BuiltinEffect> standIns() { return kStandIns; }

// Passes everything on to the real voice and keeps channel 0 of every
// buffer submitted.
class RecordingVoice final : public Platform::Audio::SourceVoice {
 public:
  explicit RecordingVoice(Platform::Audio::SourceVoice* voice) : voice_(voice) {}
  void destroyVoice() override {
    voice_->destroyVoice();
    delete this;
  }
  Platform::HRESULT start(std::uint32_t flags, std::uint32_t set) override { return voice_->start(flags, set); }
  Platform::HRESULT stop(std::uint32_t flags, std::uint32_t set) override { return voice_->stop(flags, set); }
  Platform::HRESULT setVolume(float volume, std::uint32_t set) override { return voice_->setVolume(volume, set); }
  void getVolume(float* volume) override { voice_->getVolume(volume); }
  Platform::HRESULT submitSourceBuffer(const Platform::Audio::SourceBuffer& buffer) override {
    const auto* samples = reinterpret_cast<const float*>(buffer.audioData);
    for (std::uint32_t i = 0; i < buffer.audioBytes / 8; ++i) {
      channel0.push_back(samples[i * 2]);
      if (samples[i * 2 + 1] != -samples[i * 2]) swapped = true;
    }
    return voice_->submitSourceBuffer(buffer);
  }
  Platform::HRESULT flushSourceBuffers() override { return voice_->flushSourceBuffers(); }
  void getState(Platform::Audio::VoiceState* state, std::uint32_t flags) override { voice_->getState(state, flags); }
  Platform::HRESULT setSourceSampleRate(std::uint32_t rate) override { return voice_->setSourceSampleRate(rate); }

  std::vector<float> channel0;
  bool swapped = false;

 private:
  Platform::Audio::SourceVoice* voice_;
};

struct Shown {
  std::int32_t frame;
  double clock;
  std::int32_t red;  // of the image shown
};

class MoviePlayerTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_script = &script_;
    xaudio_.emplace();
    services_.emplace(&standIns);
    build(90);
    render_.emplace();
    player().setCounter(clock_.counter());
    Media::XAudio2Service& xaudio = *Media::XAudio2Service::Get();
    xaudio.createPlayer(48000);
    ASSERT_NE(xaudio.sourceVoice, nullptr);
    voice_ = new RecordingVoice(xaudio.sourceVoice);
    xaudio.sourceVoice = voice_;
    Event::EventService& events = *Event::EventService::Get();
    events.onRenderVideo.add([this](Render::RenderTaskType type, int frame) {
      if (type != Render::RenderTaskType::Playback) return;
      const Render::MoviePlayer::FrameEntry* entry = player().getShownFrame();
      ASSERT_NE(entry, nullptr);
      ASSERT_EQ(entry->frame, frame);
      {
        std::lock_guard lock(entry->image->mutex);
        shown_.push_back({frame, player().getClock(), entry->image->image.row(0)[0]});
      }
      meterFrames_.push_back(player().getLevelMeter().advanceTo(frame).frame);
      if (onShown_) onShown_(frame);
      // What a preview may still read after a listener stopped playback.
      ASSERT_EQ(player().getShownFrame(), entry);
    });
    events.onChangePlayState.add([this](bool playing) { states_.push_back(playing); });
  }

  void TearDown() override {
    render_.reset();
    services_.reset();
    xaudio_.reset();
    Platform::Audio::unloadModule();
    Media::XAudio2Service::forgetModule();
    g_script = nullptr;
    MediaGpuTest::TearDown();
  }

  static Render::MoviePlayer& player() { return Render::RenderService::Get()->moviePlayer; }
  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Edit::Scene& scene() { return *edit().getCurrentScene(); }

  // A square and a ramp over frames 0 ... last at 30 frames per second.
  static void build(std::int32_t last) {
    Edit::UpdateSection section = edit().beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    scene.clearAll();
    scene.width = kWidth, scene.height = kHeight;
    scene.rate = 30, scene.scale = 1, scene.audioRate = 48000;
    scene.createObject(FrameSquare::kName, 0, 0, last);
    scene.createObject(Ramp::kName, 1, 0, last);
  }

  // Ticks 12 ms of clock apart until playback ends, paced in real time so
  // that the sound output keeps step with the clock; before each tick the
  // video worker finishes what it was asked, so no frame is late for want
  // of rendering.
  int playThrough() {
    const auto begin = Clock::now();
    int ticks = 0;
    while (player().isPlaying() && ticks < 2000) {
      Render::RenderService::Get()->videoWorker.getRequestThread().flush();
      ++ticks;
      std::this_thread::sleep_until(begin + ticks * 12ms);
      clock_.advance(kTick);
      player().onTimer();
    }
    return ticks;
  }

  // The recorded sound holds the samples from `first` on, each once, in order.
  void expectSoundFrom(std::int64_t first, std::int64_t end) const {
    ASSERT_FALSE(voice_->swapped);
    ASSERT_EQ(static_cast<std::int64_t>(voice_->channel0.size()), end - first);
    for (std::size_t i = 0; i < voice_->channel0.size(); ++i)
      ASSERT_EQ(voice_->channel0[i], static_cast<float>(first + static_cast<std::int64_t>(i))) << i;
  }

  std::size_t soundStarts() const {
    std::size_t n = 0;
    for (const auto& entry : log_.ofType("INFO")) n += entry.message == "start audio player";
    return n;
  }

  Script script_;
  TestClock clock_;
  TestSupport::LogCapture log_;
  RecordingVoice* voice_ = nullptr;
  std::vector<Shown> shown_;
  std::vector<std::int32_t> meterFrames_;  // of the meter's reading at each frame shown
  std::vector<bool> states_;
  std::function<void(std::int32_t)> onShown_;

 private:
  std::optional<System::ServiceReference<Media::XAudio2Service>> xaudio_;
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

TEST_F(MoviePlayerTest, EveryFrameIsShownAtItsTimeAndTheSoundArrivesWhole) {
  edit().setCurrentFrame(15);
  player().play(false);
  ASSERT_TRUE(scene().playing);
  playThrough();
  ASSERT_FALSE(scene().playing);
  EXPECT_EQ(states_, (std::vector<bool>{true, false}));

  ASSERT_EQ(shown_.size(), 76u);
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const Shown& s = shown_[i];
    SCOPED_TRACE(s.frame);
    ASSERT_EQ(s.frame, 15 + static_cast<std::int32_t>(i));
    EXPECT_EQ(s.red, s.frame);
    EXPECT_LE(std::abs(s.clock - s.frame / 30.0), kTick / 2 + 1e-9);
  }
  EXPECT_EQ(player().getDroppedFrames(), 0);
  // The meter reads the sound of the frame shown (the first may show before
  // its sound has arrived).
  for (std::size_t i = 1; i < shown_.size(); ++i) EXPECT_EQ(meterFrames_[i], shown_[i].frame);
  // Ended by the first tick past the end time and its margin, on the last frame.
  EXPECT_GT(player().getClock(), 3.05);
  EXPECT_LE(player().getClock(), 3.05 + kTick + 1e-9);
  EXPECT_EQ(scene().currentFrame, 90);
  // Frames 15 to 90 at 1600 samples each, started once.
  expectSoundFrom(15 * 1600, 91 * 1600);
  EXPECT_EQ(soundStarts(), 1u);
}

TEST_F(MoviePlayerTest, TheClockWaitsForTheSoundsLeadInsteadOfStartingTheVoiceEmpty) {
  // The first frame's sound takes longer than the third of a second before start.
  script_.stallFrame = 0;
  script_.stall = 700ms;
  player().play(false);
  playThrough();
  ASSERT_FALSE(scene().playing);
  EXPECT_EQ(soundStarts(), 1u) << "the voice never ran dry";
  expectSoundFrom(0, 91 * 1600);
  // Frame 0 shows at once; the clock then waits at 0 until the sound is
  // there, so every later frame is still shown at its time.
  ASSERT_EQ(shown_.size(), 91u);
  for (const Shown& s : shown_) EXPECT_LE(std::abs(s.clock - s.frame / 30.0), kTick / 2 + 1e-9) << s.frame;
}

TEST_F(MoviePlayerTest, AVoiceThatRunsDryResumesOnceASecondLaterInStep) {
  build(150);
  // Frame 40's sound is late by far more than the second of sound ahead.
  script_.stallFrame = 40;
  script_.stall = 1800ms;
  player().play(false);
  playThrough();
  ASSERT_FALSE(scene().playing);
  EXPECT_EQ(soundStarts(), 2u) << "one start and one resumption";
  // Whole frames from the start up to the gap, then from where the clock
  // stood a second after the voice ran dry, to the end.
  const std::vector<float>& heard = voice_->channel0;
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 0.0f);
  std::size_t gap = 1;
  while (gap < heard.size() && heard[gap] == heard[gap - 1] + 1) ++gap;
  ASSERT_LT(gap, heard.size()) << "sound after the voice ran dry";
  EXPECT_EQ(std::fmod(heard[gap - 1] + 1, 1600.0f), 0.0f);
  EXPECT_EQ(std::fmod(heard[gap], 1600.0f), 0.0f);
  for (std::size_t i = gap + 1; i < heard.size(); ++i) ASSERT_EQ(heard[i], heard[i - 1] + 1) << i;
  EXPECT_EQ(heard.back(), 151.0f * 1600 - 1);
  // Pictures went on meanwhile.
  EXPECT_EQ(player().getDroppedFrames(), 0);
  EXPECT_EQ(shown_.size(), 151u);
}

TEST_F(MoviePlayerTest, PlayAndStopOnlyChangeTheStateOnceAndStopReturnsWhereAsked) {
  edit().setCurrentFrame(10);
  player().stop(false);
  EXPECT_TRUE(states_.empty()) << "stop while stopped";
  player().play(false);
  player().play(true);
  EXPECT_EQ(states_, (std::vector<bool>{true}));

  struct Case {
    bool returnToStart;
    std::int32_t currentFrame;
  };
  for (const Case c : {Case{false, 19}, Case{true, 10}}) {
    SCOPED_TRACE(c.returnToStart);
    edit().setCurrentFrame(10);
    shown_.clear();
    player().play(false);
    onShown_ = [&](std::int32_t frame) {
      if (frame == 19) player().stop(c.returnToStart);
    };
    playThrough();
    onShown_ = nullptr;
    ASSERT_FALSE(scene().playing);
    EXPECT_EQ(shown_.back().frame, 19) << "nothing shown after stop";
    EXPECT_EQ(scene().currentFrame, c.currentFrame);
  }
  // An edit stops playback where it stands. Without the meter nothing is
  // measured meanwhile.
  player().visibleLevelMeter = 0;
  edit().setCurrentFrame(0);
  player().play(false);
  for (int i = 0; i < 60; ++i) {
    Render::RenderService::Get()->videoWorker.getRequestThread().flush();
    clock_.advance(kTick);
    player().onTimer();
  }
  const std::int32_t reached = scene().playingFrame;
  EXPECT_GT(reached, 10);
  EXPECT_EQ(player().getLevelMeter().getQueuedCount(), 0u);
  EXPECT_EQ(player().getLevelMeter().advanceTo(reached).channels[0].level, -60.0f);
  Event::EventService::Get()->onChangeScene(0);
  EXPECT_FALSE(scene().playing);
  EXPECT_EQ(scene().currentFrame, reached);
}

TEST_F(MoviePlayerTest, PlayingFromTheLastFrameShowsItAndEndsJustAfterItsTime) {
  edit().setCurrentFrame(90);
  player().play(true);
  playThrough();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].frame, 90);
  EXPECT_EQ(scene().currentFrame, 90);
  EXPECT_LE(player().getClock(), 3.05 + kTick + 1e-9);
}

// A render that takes one and a half frame periods, on the real loop and
// the real clock: frames are dropped, and what is shown keeps up with the
// clock instead of falling behind it. A stop posted meanwhile is served
// within a tick or so, because no tick waits.
TEST_F(MoviePlayerTest, ASlowRenderDropsFramesInsteadOfDriftingAndTheLoopStaysFree) {
  player().setCounter({[] { return Clock::now().time_since_epoch().count(); },
                       Clock::period::den / Clock::period::num});
  Platform::Ui::Application application;
  ASSERT_EQ(application.status(), Platform::S_OK);
  struct LoopWindow final : Render::PlayerWindow {
    void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) override {
      Platform::Ui::addWaitHandle(handle, [this, callback] {
        const auto begin = Clock::now();
        callback();
        ticks.push_back(Clock::now() - begin);
      });
    }
    void removeWaitHandle(Platform::HANDLE handle) override { Platform::Ui::removeWaitHandle(handle); }
    void setPlayingCursor(bool playing) override { cursor.push_back(playing); }
    std::vector<Clock::duration> ticks;
    std::vector<bool> cursor;
  } window;
  System::Installer installed(Render::neighbours().window, static_cast<Render::PlayerWindow*>(&window));
  build(150);
  script_.renderSleep = 50ms;

  Clock::time_point posted, served;
  std::optional<std::thread> clicker;
  onShown_ = [&](std::int32_t frame) {
    if (frame < 60 || clicker) return;
    clicker.emplace([&] {
      std::this_thread::sleep_for(5ms);
      posted = Clock::now();
      Platform::UiThread::post([&] {
        served = Clock::now();
        player().stop(false);
      });
    });
  };
  Event::EventService::Get()->onChangePlayState.add([](bool playing) {
    if (!playing) Platform::Ui::postQuitMessage(0);
  });
  player().play(false);
  EXPECT_EQ(TestSupport::runLoopFor(30s), 0);
  if (clicker) clicker->join();
  ASSERT_FALSE(scene().playing);

  ASSERT_GE(shown_.size(), 10u);
  for (const Shown& s : shown_) EXPECT_LT(s.clock - s.frame / 30.0, 0.25) << s.frame;
  const auto passed = static_cast<std::size_t>(shown_.back().frame - shown_.front().frame + 1);
  EXPECT_LT(shown_.size() * 10, passed * 9) << "frames shown at a render's pace, with the others left out";
  EXPECT_LT(served - posted, 100ms);
  EXPECT_EQ(scene().currentFrame, shown_.back().frame);
  std::size_t long_ticks = 0;
  for (Clock::duration d : window.ticks) long_ticks += d >= 12ms;
  EXPECT_LE(long_ticks * 20, window.ticks.size()) << "a tick longer than its period";
  EXPECT_EQ(window.cursor, (std::vector<bool>{true, false}));
}

}  // namespace
