// The movie player on the software device, with the level meter that
// follows the frames shown.
// Scenes of a few seconds play tick by tick against a clock the test moves,
// so every due time is exact. Everything that takes time takes it on that
// clock: a slow or stalled render waits until the clock has moved on, and
// the voice plays its sound as the clock passes, so a run gives the same
// ticks at any machine load. The sound reaching the voice is recorded on
// its way in: each sample holds its own position in the scene, so a gap, a
// repeat or a swap shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "edit/edit_service.h"
#include "effects/builtin_effects.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "media/xaudio2_service.h"
#include "media_fixture.h"
#include "render/neighbours.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/setting_service.h"
#include "system/worker.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::StandInEffect;

constexpr std::int32_t kWidth = 16;
constexpr std::int32_t kHeight = 8;
constexpr double kTick = Render::MoviePlayer::kTimerPeriod / 1000.0;

enum class Renders { Video, Audio };

// The player's clock in nanoseconds, moved by the test. A render that takes
// time waits on it until it has moved on by that time.
class TestClock {
 public:
  std::int64_t now() const { return ns_.load(); }
  void advance(double seconds) {
    {
      std::lock_guard lock(mutex_);
      ns_ += std::llround(seconds * 1e9);
    }
    changed_.notify_all();
  }
  Render::MoviePlayer::Counter counter() {
    return {[this] { return ns_.load(); }, 1000000000};
  }
  // On a render thread. Only the test's ticks move the clock, so a tick or
  // a stop that waited for this render would never end: the wait is bounded
  // and then fails the test.
  void sleep(Renders renders, std::chrono::nanoseconds duration) {
    std::unique_lock lock(mutex_);
    const auto wait = waits_.insert(waits_.end(), {renders, ns_ + duration.count()});
    changed_.notify_all();
    const bool moved = changed_.wait_for(lock, 60s, [&] { return released_ || ns_ >= wait->until; });
    waits_.erase(wait);
    if (!moved) ADD_FAILURE() << "a render waited for a clock that did not move";
  }
  // True while a render waits for a time still ahead.
  bool holds(Renders renders) {
    std::lock_guard lock(mutex_);
    return holdsLocked(renders);
  }
  // Whether a render comes to wait for a time still ahead within `bound`
  // (a loaded machine may not have started it yet).
  bool comesToHold(Renders renders, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return holdsLocked(renders); });
  }
  // Before a tick: true once the worker has run all it was asked, or while
  // it is in a render that waits for a time still ahead.
  bool settle(Worker::WorkerThread& thread, Renders renders) {
    auto done = std::make_shared<bool>(false);
    thread.pushTask(Worker::WorkerThread::kFlushKey, [this, done] {
      {
        std::lock_guard lock(mutex_);
        *done = true;
      }
      changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, [&] { return *done || holdsLocked(renders); });
  }
  // Renders wait no more: the test is over.
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  struct Wait {
    Renders renders;
    std::int64_t until;
  };
  bool holdsLocked(Renders renders) const {
    return std::any_of(waits_.begin(), waits_.end(),
                       [&](const Wait& w) { return w.renders == renders && w.until > ns_; });
  }

  std::atomic<std::int64_t> ns_{0};
  std::mutex mutex_;
  std::condition_variable changed_;  // the time, the waits, a worker settled
  std::list<Wait> waits_;
  bool released_ = false;
};

struct Script {
  TestClock* clock = nullptr;
  std::chrono::milliseconds renderTime{0};  // each video render, on the clock
  std::int32_t stallFrame = -1;             // an audio frame whose render waits
  std::chrono::milliseconds stall{0};
};
Script* g_script = nullptr;

// An 8 x 8 square whose red byte is the frame number (modulo 256).
struct FrameSquare : StandInEffect<FrameSquare> {
  static constexpr const wchar_t* kName = L"frame square";
  FrameSquare() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    if (g_script->renderTime.count() > 0) g_script->clock->sleep(Renders::Video, g_script->renderTime);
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
    if (a.frame == g_script->stallFrame) g_script->clock->sleep(Renders::Audio, g_script->stall);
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

// In place of the service's voice, whose device plays in real time: plays
// what is submitted at the voice's rate as the test's clock passes, so it
// runs dry only when the clock has passed its sound. Keeps channel 0 of
// every buffer submitted. The real voice stays silent and goes with it.
// Used on the test's thread only.
class ClockedVoice final : public Platform::Audio::SourceVoice {
 public:
  ClockedVoice(Platform::Audio::SourceVoice* voice, const TestClock& clock) : voice_(voice), clock_(clock) {}
  void destroyVoice() override {
    voice_->destroyVoice();
    delete this;
  }
  Platform::HRESULT start(std::uint32_t, std::uint32_t) override {
    if (!started_) restartAt(clock_.now());
    started_ = true;
    return Platform::S_OK;
  }
  Platform::HRESULT stop(std::uint32_t, std::uint32_t) override {
    play();
    started_ = false;
    return Platform::S_OK;
  }
  Platform::HRESULT setVolume(float volume, std::uint32_t set) override { return voice_->setVolume(volume, set); }
  void getVolume(float* volume) override { voice_->getVolume(volume); }
  Platform::HRESULT submitSourceBuffer(const Platform::Audio::SourceBuffer& buffer) override {
    play();
    const auto* samples = reinterpret_cast<const float*>(buffer.audioData);
    for (std::uint32_t i = 0; i < buffer.audioBytes / 8; ++i) {
      channel0.push_back(samples[i * 2]);
      if (samples[i * 2 + 1] != -samples[i * 2]) swapped = true;
    }
    queued_.push_back(buffer.audioBytes / 8);
    return Platform::S_OK;
  }
  Platform::HRESULT flushSourceBuffers() override {
    queued_.clear();
    return Platform::S_OK;
  }
  void getState(Platform::Audio::VoiceState* state, std::uint32_t) override {
    play();
    state->buffersQueued = static_cast<std::uint32_t>(queued_.size());
  }
  Platform::HRESULT setSourceSampleRate(std::uint32_t rate) override {
    play();
    rate_ = rate;
    restartAt(clock_.now());
    return voice_->setSourceSampleRate(rate);
  }

  std::vector<float> channel0;
  bool swapped = false;

 private:
  void restartAt(std::int64_t now) {
    since_ = now;
    taken_ = 0;
  }
  // Takes off the samples the clock has played since the last look; the
  // time the voice stood empty plays nothing later.
  void play() {
    const std::int64_t now = clock_.now();
    if (!started_) return;
    const std::int64_t due = (now - since_) * rate_ / 1000000000;
    std::int64_t take = due - taken_;
    taken_ = due;
    while (take > 0 && !queued_.empty()) {
      const std::int64_t part = std::min(take, queued_.front());
      take -= part;
      if ((queued_.front() -= part) == 0) queued_.pop_front();
    }
    if (queued_.empty()) restartAt(now);
  }

  Platform::Audio::SourceVoice* voice_;
  const TestClock& clock_;
  std::deque<std::int64_t> queued_;  // samples left in each buffer
  std::int64_t rate_ = 48000;
  bool started_ = false;
  std::int64_t since_ = 0;  // clock when the samples counted in taken_ began
  std::int64_t taken_ = 0;
};

struct Shown {
  std::int32_t frame;
  double clock;
  std::int32_t red;  // of the image shown
};

class MoviePlayerTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override {
    script_.clock = &clock_;
    g_script = &script_;
    xaudio_.emplace();
    services_.emplace(&standIns);
    build(90);
    // Each test's player starts from the defaults, not from what the player
    // of an earlier test saved (a test turns the meter off).
    for (auto [key, value] : Setting::getMainIniFile()->getSection("Player")) value.text.clear();
    render_.emplace();
    player().setCounter(clock_.counter());
    Media::XAudio2Service& xaudio = *Media::XAudio2Service::Get();
    xaudio.createPlayer(48000);
    ASSERT_NE(xaudio.sourceVoice, nullptr);
    voice_ = new ClockedVoice(xaudio.sourceVoice, clock_);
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
    clock_.release();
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

  // Ticks 12 ms of clock apart until playback ends.
  int playThrough() {
    int ticks = 0;
    for (; player().isPlaying() && ticks < 2000; ++ticks) tick();
    return ticks;
  }

  // One timer tick of the player (or the callback it gave the loop). Each
  // worker first delivers what it was asked, or waits in a render for the
  // clock, so no frame or sound is late for want of the machine's time.
  void tick(std::function<void()> timer = {}) {
    Render::RenderService& render = *Render::RenderService::Get();
    ASSERT_TRUE(clock_.settle(render.videoWorker.getRequestThread(), Renders::Video));
    ASSERT_TRUE(clock_.settle(render.audioWorker.getRequestThread(), Renders::Audio));
    clock_.advance(kTick);
    if (timer) {
      timer();
    } else {
      player().onTimer();
    }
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
  TestSupport::ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
  ClockedVoice* voice_ = nullptr;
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
  for (int i = 0; i < 60; ++i) tick();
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

// A render that takes one and a half frame periods: frames are dropped, and
// what is shown keeps up with the clock instead of falling behind it. The
// loop stays free: the ticks and a stop run while a render waits for the
// clock that only the ticks move, so neither may wait for a render.
TEST_F(MoviePlayerTest, ASlowRenderDropsFramesInsteadOfDriftingAndTheLoopStaysFree) {
  struct LoopWindow final : Render::PlayerWindow {
    void addWaitHandle(Platform::HANDLE handle, std::function<void()> callback) override {
      added.push_back(handle);
      timer = std::move(callback);
    }
    void removeWaitHandle(Platform::HANDLE handle) override {
      removed.push_back(handle);
      timer = nullptr;
    }
    void setPlayingCursor(bool playing) override { cursor.push_back(playing); }
    std::function<void()> timer;
    std::vector<Platform::HANDLE> added, removed;
    std::vector<bool> cursor;
  } window;
  System::Installer installed(Render::neighbours().window, static_cast<Render::PlayerWindow*>(&window));
  build(150);
  script_.renderTime = 50ms;

  std::optional<bool> renderingAtStop;
  onShown_ = [&](std::int32_t frame) {
    if (frame < 60 || renderingAtStop) return;
    renderingAtStop = clock_.comesToHold(Renders::Video, 60s);
    player().stop(false);
  };
  player().play(false);
  ASSERT_TRUE(window.timer) << "the tick runs on the loop";
  for (int ticks = 0; window.timer && ticks < 2000; ++ticks) tick(window.timer);
  ASSERT_FALSE(scene().playing);
  EXPECT_EQ(renderingAtStop, true);

  ASSERT_GE(shown_.size(), 10u);
  for (const Shown& s : shown_) EXPECT_LT(s.clock - s.frame / 30.0, 0.25) << s.frame;
  const auto passed = static_cast<std::size_t>(shown_.back().frame - shown_.front().frame + 1);
  EXPECT_LT(shown_.size() * 10, passed * 9) << "frames shown at a render's pace, with the others left out";
  EXPECT_EQ(scene().currentFrame, shown_.back().frame);
  EXPECT_EQ(window.removed, window.added);
  EXPECT_EQ(window.cursor, (std::vector<bool>{true, false}));
  // The render that ran on past the stop ends on its own, unused.
  const std::size_t shown = shown_.size();
  clock_.advance(1.0);
  Render::RenderService::Get()->videoWorker.getRequestThread().flush();
  EXPECT_EQ(shown_.size(), shown);
}

}  // namespace
