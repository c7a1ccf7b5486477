// Sound rendered by the audio worker through stand-in effects: frames and
// one-second blocks of a scene checked against the sample formulas, nested
// scenes heard and seen through the caches, the sound and pictures that
// video effects order from the workers, and how walks that fail, workers
// that stop and edits that run meanwhile leave nobody waiting and nothing
// read outside the edit lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cache/cache_service.h"
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effects/builtin_effects.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "media/image_buffer.h"
#include "media_fixture.h"
#include "render/render_operations.h"
#include "render/render_service.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/event_service.h"

namespace {

using namespace std::chrono_literals;
using Render::RenderAudioObject;

constexpr auto kBound = std::chrono::seconds(60);
constexpr std::int32_t kWidth = 16;
constexpr std::int32_t kHeight = 8;

// Sample k of a tone object, counted from the object's start: a sine whose
// period is no whole number of samples, so any misplaced sample shows.
float tone(std::int64_t k, float amplitude) {
  return amplitude * static_cast<float>(std::sin(2 * 3.14159265358979 * static_cast<double>(k) / 97.3));
}

// Holds whoever passes until it opens; tells when someone is held.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kBound, [&] { return open_; });
  }
  bool waitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return held_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

// What the stand-ins do, set by each test and reset between them.
struct Script {
  Gate* toneInput = nullptr;        // held in every tone input
  Gate* toneAudioRequest = nullptr;  // held in tone prepares on the audio request thread
  bool toneThrows = false;
  std::atomic<bool> editing{false};      // an update section is open
  std::atomic<bool> readWhileEditing{false};
  std::atomic<bool> frameHeld{false};    // the ordering video frame still runs
  std::atomic<bool> readAfterFrame{false};
  std::mutex heardMutex;
  std::vector<std::vector<float>> heard;  // channel 0 of every pre-input buffer a wave read
};
Script* g_script = nullptr;
Render::RenderService* g_render = nullptr;

using TestSupport::StandInEffect;

// A sine: channel 0 the tone, channel 1 its negative.
struct Tone : StandInEffect<Tone> {
  static constexpr const wchar_t* kName = L"tone";
  Tone() : StandInEffect(Effect::kInput, Effect::kAudio, 2) {}
  void prepareAudio(RenderAudioObject&) override {
    if (g_script->editing) g_script->readWhileEditing = true;
    if (g_script->toneThrows) throw std::runtime_error("tone failed");
    if (g_script->toneAudioRequest != nullptr && g_render->audioWorker.getRequestThread().isCurrentThread())
      g_script->toneAudioRequest->pass();
  }
  std::unique_ptr<Media::AudioBuffer> inputAudio(RenderAudioObject& a) override {
    if (g_script->toneInput != nullptr) g_script->toneInput->pass();
    if (!g_script->frameHeld) g_script->readAfterFrame = true;
    auto audio = std::make_unique<Media::AudioBuffer>();
    audio->resize(static_cast<std::uint32_t>(a.sampleCount), 2);
    for (std::int32_t j = 0; j < a.sampleCount; ++j) {
      audio->getChannel(0)[j] = tone(a.sampleOffset + j, amplitude);
      audio->getChannel(1)[j] = -tone(a.sampleOffset + j, amplitude);
    }
    return audio;
  }
  float amplitude = 0.5f;
};

// The audio output: adds the sound with the context's gains.
struct Mix : StandInEffect<Mix> {
  static constexpr const wchar_t* kName = Effect::AudioOutput::kName;
  Mix() : StandInEffect(Effect::kOutput, Effect::kAudio, 2) {}
  void outputAudio(RenderAudioObject& a, Media::AudioBuffer& target, Media::AudioBuffer& audio) override {
    const std::uint32_t n = std::min(target.getSamples(), audio.getSamples());
    for (std::uint32_t j = 0; j < n; ++j) {
      target.getChannel(0)[j] += audio.getChannel(0)[j] * a.leftGain;
      target.getChannel(1)[j] += audio.getChannel(1)[j] * a.rightGain;
    }
  }
};

// Scales the gains.
struct Volume : StandInEffect<Volume> {
  static constexpr const wchar_t* kName = L"volume";
  Volume() : StandInEffect(Effect::kFilter, Effect::kAudio, 2) {}
  std::unique_ptr<Media::AudioBuffer> filterAudio(RenderAudioObject& a,
                                                  std::unique_ptr<Media::AudioBuffer> audio) override {
    a.leftGain *= factor;
    a.rightGain *= factor;
    return audio;
  }
  float factor = 0.5f;
};

// Plays frame `to` on the layers in its range.
struct Time : StandInEffect<Time> {
  static constexpr const wchar_t* kName = Effect::TimeControl::kName;
  Time() : StandInEffect(Effect::kControl, Effect::kVideoAudio, 5) {}
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  void prepareAudio(RenderAudioObject& a) override {
    a.frame = to;
    a.framePosition = to;
    a.samplePosition = Render::samplePositionOf(a.sampleRate, to, a.scene->rate, a.scene->scale);
  }
  Effect::EffectItemLayerRange range{items, L"layers", 0, 0, 100};
  std::int32_t to = 0;
};

// Another scene's sound through the audio cache, as a scene object hears it.
struct SceneSound : StandInEffect<SceneSound> {
  static constexpr const wchar_t* kName = L"scene sound";
  SceneSound() : StandInEffect(Effect::kInput, Effect::kAudio, 2) {}
  void prepareAudio(RenderAudioObject& a) override {
    Cache::CacheService::Get()->audioCache.preloadAudio(Cache::makeScenePath(scene), 0, a.sampleOffset + ahead,
                                                        static_cast<std::uint32_t>(a.sampleRate), a.sampleCount, 0,
                                                        1.0);
  }
  std::unique_ptr<Media::AudioBuffer> inputAudio(RenderAudioObject& a) override {
    return Cache::CacheService::Get()->audioCache.getAudio(Cache::makeScenePath(scene), 0, a.sampleOffset + ahead,
                                                           static_cast<std::uint32_t>(a.sampleRate),
                                                           static_cast<std::uint32_t>(a.sampleCount), 0, 1.0);
  }
  std::int32_t scene = 1;
  std::int64_t ahead = 0;  // samples
};

// Reads the sound of its own scene at the frame, as a waveform without a
// file does; draws nothing.
struct Wave : StandInEffect<Wave> {
  static constexpr const wchar_t* kName = L"wave";
  Wave() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  void prepareVideo(Render::RenderObject& context) override {
    context.preInputBuffer = g_render->audioWorker.createPreInputBuffer(Render::getScene(context), context.frame);
  }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    auto& buffer = static_cast<Render::RenderAudioWorker::RenderingBuffer&>(*context.preInputBuffer);
    buffer.wait();
    const float* samples = buffer.samples.getSamples() > 0 ? buffer.samples.getChannel(0) : nullptr;
    std::lock_guard lock(g_script->heardMutex);
    g_script->heard.emplace_back(samples, samples + buffer.samples.getSamples());
    return nullptr;
  }
};

// An 8 x 8 square of one colour.
struct Solid : StandInEffect<Solid> {
  static constexpr const wchar_t* kName = L"solid";
  Solid() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  void prepareVideo(Render::RenderObject&) override {
    if (g_script->editing) g_script->readWhileEditing = true;
  }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override {
    auto image = std::make_unique<Media::ResourceBuffer>(8, 8);
    const float red[4] = {1, 0, 0, 1};
    image->clear(red);
    return image;
  }
};

// Another scene's frame through the image cache, as a scene object shows it.
struct SceneFrame : StandInEffect<SceneFrame> {
  static constexpr const wchar_t* kName = L"scene frame";
  SceneFrame() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  void prepareVideo(Render::RenderObject& context) override {
    Cache::CacheService::Get()->imageCache.preloadMovieFrame(Cache::makeScenePath(scene), 0, seconds(context));
  }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override {
    auto image = Cache::CacheService::Get()->imageCache.getMovieFrame(Cache::makeScenePath(scene), 0, seconds(context));
    if (!image) return nullptr;
    auto buffer = std::make_unique<Media::ResourceBuffer>();
    buffer->createFromImage(*image);
    return buffer;
  }
  double seconds(const Render::RenderObject& context) const {
    return static_cast<double>(context.frame + shift) * context.scene->scale / context.scene->rate;
  }
  std::int32_t scene = 1;
  std::int32_t shift = 0;
};

// Orders block 0 of scene 1's sound for the audio cache and draws nothing.
struct OrderSound : StandInEffect<OrderSound> {
  static constexpr const wchar_t* kName = L"order sound";
  OrderSound() : StandInEffect(Effect::kInput, Effect::kVideo, 1) {}
  void prepareVideo(Render::RenderObject&) override {
    g_script->frameHeld = true;
    Cache::CacheService::Get()->audioCache.preloadAudio(Cache::makeScenePath(1), 0, 0, 48000, 1, 0, 1.0);
  }
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject&) override { return nullptr; }
};

// Copies the image to the frame's top-left corner.
struct Place : StandInEffect<Place> {
  static constexpr const wchar_t* kName = Effect::VideoOutput::kName;
  Place() : StandInEffect(Effect::kOutput, Effect::kVideo, 1) {}
  void outputVideo(Render::RenderObject&, Media::RenderBuffer& target, Media::ResourceBuffer& image) override {
    target.service->context->copySubresourceRegion(*target.texture, 0, 0, 0, *image.texture, nullptr);
  }
};

using TestSupport::builtinRow;

constexpr Effect::BuiltinEffect kStandIns[] = {
    builtinRow<Tone>(),       builtinRow<Mix>(),        builtinRow<Volume>(),
    builtinRow<Time>(),       builtinRow<SceneSound>(), builtinRow<Wave>(),
    builtinRow<Solid>(),      builtinRow<SceneFrame>(), builtinRow<OrderSound>(),
    builtinRow<Place>(),      builtinRow<Effect::GroupAudioControl>(),
};

std::span<const Effect::BuiltinEffect> standIns() { return kStandIns; }

template <typename T>
T& effectAt(const Edit::Object& object, std::size_t index) {
  return dynamic_cast<T&>(*object.effects.at(index));
}

template <typename T>
T wait(std::future<T>& result) {
  if (result.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "no result";
    std::abort();  // a task still refers to this frame
  }
  return result.get();
}

class AudioRenderTest : public MediaTesting::MediaGpuTest {
 protected:
  void SetUp() override {
    g_script = &script_;
    services_.emplace(&standIns);
    build(0, [](Edit::Scene&) {});
    caches_.emplace();
    render_.emplace();
    g_render = Render::RenderService::Get();
  }

  void TearDown() override {
    render_.reset();
    g_render = nullptr;
    caches_.reset();
    services_.reset();
    g_script = nullptr;
    // A task that throws is logged by its worker and leaves its work unfinished.
    if (!failuresExpected_) {
      for (const auto& entry : log_.ofType("ERROR"))
        if (entry.tag == "Worker::WorkerThread::processTask") ADD_FAILURE() << entry.message;
    }
    MediaGpuTest::TearDown();
  }

  static Edit::EditService& edit() { return *Edit::EditService::Get(); }
  static Render::RenderAudioWorker& audio() { return g_render->audioWorker; }

  // Builds scene `id` (created when missing) in one update section, then
  // announces the change as edits do.
  template <typename F>
  void build(std::int32_t id, F f, std::int32_t rate = 30, std::int32_t scale = 1, std::int32_t audioRate = 48000) {
    {
      Edit::UpdateSection section = edit().beginUpdate();
      section.layersChanged = 1;
      Edit::Scene& scene = *edit().project.getOrCreateScene(id);
      scene.width = kWidth, scene.height = kHeight;
      scene.rate = rate, scene.scale = scale, scene.audioRate = audioRate;
      f(scene);
      // The section settles the layers of the current scene only.
      if (&scene != &section.getScene()) scene.updateLayers();
    }
    Event::EventService::Get()->onChangeScene(id);
  }

  // A wave on layer 0 over a tone on layer 1 of the current scene.
  void buildWaveOverTone() {
    build(0, [](Edit::Scene& scene) {
      scene.createObject(Wave::kName, 0, 0, 40);
      toneAt(scene, 1, 0, 40);
    });
  }

  static std::shared_ptr<Edit::Object> toneAt(Edit::Scene& scene, std::int32_t layer, std::int32_t start,
                                              std::int32_t end) {
    return scene.createObject(Tone::kName, layer, start, end);
  }

  // Both channels of a frame of the current scene, as a file output asks.
  static std::vector<std::vector<float>> hear(std::int32_t frame) {
    auto done = std::make_shared<std::promise<std::vector<std::vector<float>>>>();
    auto result = done->get_future();
    audio().requestRenderingAudio(Render::RenderTaskType::Other, frame,
                                  [done](std::int32_t, Media::AudioBuffer& samples) {
                                    const std::uint32_t n = samples.getSamples();
                                    done->set_value({std::vector<float>(samples.getChannel(0), samples.getChannel(0) + n),
                                                     std::vector<float>(samples.getChannel(1), samples.getChannel(1) + n)});
                                  });
    return wait(result);
  }

  // A whole video frame of the current scene; its top-left pixel.
  static std::vector<float> see(std::int32_t frame) {
    auto done = std::make_shared<std::promise<std::vector<float>>>();
    auto result = done->get_future();
    g_render->videoWorker.requestRenderingFrame(Render::RenderTaskType::Other, frame,
                                                [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                                  const std::vector<float> p = pixels(*target.texture);
                                                  done->set_value(std::vector<float>(p.begin(), p.begin() + 4));
                                                });
    return wait(result);
  }

  // A block of a scene's sound ordered from this thread.
  static std::shared_ptr<Media::AudioBuffer> block(std::int32_t sceneId, std::int32_t index) {
    auto done = std::make_shared<std::promise<std::shared_ptr<Media::AudioBuffer>>>();
    auto result = done->get_future();
    audio().createSceneAudioBlock(edit().project.getScene(sceneId), index,
                                  [done](std::shared_ptr<Media::AudioBuffer> b) { done->set_value(std::move(b)); });
    return wait(result);
  }

  // The sample of a tone object from `start` at sample n of the scene.
  static float expected(const Edit::Scene& scene, std::int64_t n, std::int32_t start, float amplitude = 0.5f) {
    return tone(n - Render::samplePositionOf(scene.audioRate, start, scene.rate, scene.scale), amplitude);
  }

  static std::vector<std::vector<float>> heard() {
    std::lock_guard lock(g_script->heardMutex);
    return g_script->heard;
  }

  bool sawRecursion() const {
    for (const auto& entry : log_.ofType("WARN"))
      if (entry.message.find("recursive scene.") != std::string::npos) return true;
    return false;
  }

  Script script_;
  TestSupport::LogCapture log_;
  bool failuresExpected_ = false;

 private:
  std::optional<TestSupport::EditServices> services_;
  std::optional<System::ServiceReference<Cache::CacheService>> caches_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

TEST_F(AudioRenderTest, AFrameHoldsItsSamplesOfEveryObjectCountedFromTheObjectsStart) {
  struct Case {
    std::int32_t rate, scale, audioRate, frame;
    std::int64_t position;
    std::int32_t count;
  };
  const Case cases[] = {
      {30, 1, 48000, 5, 8000, 1600},
      {30000, 1001, 48000, 1, 1602, 1601},
      {30000, 1001, 48000, 5, 8008, 1602},
      {25, 1, 44100, 7, 12348, 1764},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    build(0, [&](Edit::Scene& scene) {
      scene.clearAll();
      toneAt(scene, 0, 2, 40);
      effectAt<Tone>(*toneAt(scene, 1, 4, 40), 0).amplitude = 0.25f;
    }, c.rate, c.scale, c.audioRate);
    const Edit::Scene& scene = *edit().getCurrentScene();
    ASSERT_EQ(Render::samplePositionOf(c.audioRate, c.frame, c.rate, c.scale), c.position);
    const auto sound = hear(c.frame);
    ASSERT_EQ(sound[0].size(), static_cast<std::size_t>(c.count));
    for (std::int32_t j = 0; j < c.count; ++j) {
      float sum = 0;
      if (c.frame >= 2) sum += expected(scene, c.position + j, 2);
      if (c.frame >= 4) sum += expected(scene, c.position + j, 4, 0.25f);
      ASSERT_NEAR(sound[0][static_cast<std::size_t>(j)], sum, 1e-6) << j;
      ASSERT_NEAR(sound[1][static_cast<std::size_t>(j)], -sum, 1e-6) << j;
    }
  }
  // Before the objects start there is silence of the frame's length.
  EXPECT_EQ(hear(0)[0], std::vector<float>(1764, 0.0f));
}

TEST_F(AudioRenderTest, ANewPreviewReplacesThePreviewsStillWaiting) {
  Gate busy;
  audio().getRequestThread().pushTask(0, [&busy] { busy.pass(); });
  ASSERT_TRUE(busy.waitHeld());
  std::mutex mutex;
  std::vector<std::int32_t> rendered;
  const auto record = [&](std::int32_t frame, Media::AudioBuffer&) {
    std::lock_guard lock(mutex);
    rendered.push_back(frame);
  };
  for (std::int32_t frame : {10, 11, 12}) audio().requestRenderingAudio(Render::RenderTaskType::Preview, frame, record);
  audio().requestRenderingAudio(Render::RenderTaskType::Other, 13, record);
  audio().requestRenderingAudio(Render::RenderTaskType::Preview, 14, record);
  busy.open();
  audio().getRequestThread().flush();
  EXPECT_EQ(rendered, (std::vector<std::int32_t>{13, 14}));
}

TEST_F(AudioRenderTest, FiltersGroupsAndTimeControlsShapeTheSound) {
  std::shared_ptr<Edit::Object> time;
  build(0, [&](Edit::Scene& scene) {
    // Layer 0: an audio group that halves; layer 1: a tone; layer 2: a
    // volume filter object that halves again (it applies to the tone
    // above it); layer 4: a time control over layer 5, which plays frame 3.
    auto group = scene.createObject(Effect::GroupAudioControl::kName, 0, 0, 40);
    Edit::EffectManager::addEffectByName(*group, Volume::kName, nullptr);
    toneAt(scene, 1, 0, 40);
    scene.createObject(Volume::kName, 2, 0, 40);
    time = scene.createObject(Time::kName, 4, 0, 40);
    effectAt<Time>(*time, 0).range.value = 1;
    effectAt<Time>(*time, 0).to = 3;
    effectAt<Tone>(*toneAt(scene, 5, 0, 40), 0).amplitude = 1.0f;
    effectAt<Tone>(*toneAt(scene, 6, 0, 40), 0).amplitude = 2.0f;
  });
  const Edit::Scene& scene = *edit().getCurrentScene();
  const auto sound = hear(10);
  ASSERT_EQ(sound[0].size(), 1600u);
  for (std::size_t j = 0; j < 1600; j += 37) {
    const std::int64_t n = 16000 + static_cast<std::int64_t>(j);
    // Every layer is in the group. Layer 5 hears frame 3; layer 6 is past
    // the time control's range.
    const float sum = 0.25f * expected(scene, n, 0) +
                      0.5f * expected(scene, 4800 + static_cast<std::int64_t>(j), 0, 1.0f) +
                      0.5f * expected(scene, n, 0, 2.0f);
    ASSERT_NEAR(sound[0][j], sum, 1e-5) << j;
  }
}

TEST_F(AudioRenderTest, SceneBlocksHoldOneSecondFromTheirFirstSampleOn) {
  struct Case {
    std::int32_t rate, scale, lastFrame, blockIndex;
  };
  // 29.97 fps: block 1 starts inside frame 29, at sample 1554 of its 1602.
  const Case cases[] = {{30, 1, 89, 1}, {30000, 1001, 89, 1}, {30, 1, 74, 2}, {30000, 1001, 74, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "/" << c.scale << " block " << c.blockIndex);
    build(1, [&](Edit::Scene& scene) {
      scene.clearAll();
      toneAt(scene, 0, 0, c.lastFrame);
    }, c.rate, c.scale);
    const Edit::Scene& scene = *edit().project.getScene(1);
    ASSERT_EQ(scene.lastFrame, c.lastFrame);
    const auto samples = block(1, c.blockIndex);
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->getSamples(), 48000u);
    // Past the scene's last frame the block is silent.
    const std::int64_t end = Render::samplePositionOf(48000, c.lastFrame + 1, c.rate, c.scale);
    const std::int64_t start = std::int64_t{c.blockIndex} * 48000;
    for (std::int64_t i = 0; i < 48000; ++i) {
      const float want = start + i < end ? expected(scene, start + i, 0) : 0.0f;
      ASSERT_NEAR(samples->getChannel(0)[i], want, 1e-6) << i;
      ASSERT_NEAR(samples->getChannel(1)[i], -want, 1e-6) << i;
    }
  }
  // Beyond the last frame: a silent second.
  const auto after = block(1, 9);
  ASSERT_TRUE(after);
  EXPECT_EQ(std::vector<float>(after->getChannel(0), after->getChannel(0) + 48000), std::vector<float>(48000, 0.0f));
}

TEST_F(AudioRenderTest, ANestedScenesSoundIsRenderedOnceIntoTheAudioCache) {
  build(1, [](Edit::Scene& scene) {
    toneAt(scene, 0, 0, 74);
    // The scene plays itself a second ahead: the block that needs is refused
    // as recursive, silent there and kept nowhere.
    effectAt<SceneSound>(*scene.createObject(SceneSound::kName, 1, 0, 74), 0).ahead = 48000;
  });
  build(0, [](Edit::Scene& scene) { scene.createObject(SceneSound::kName, 0, 10, 100); });
  const Edit::Scene& inner = *edit().project.getScene(1);
  Cache::AudioCache& cache = Cache::CacheService::Get()->audioCache;
  // Frame 40 of the outer scene is second 1 of the inner one.
  const auto sound = hear(40);

  ASSERT_EQ(sound[0].size(), 1600u);
  for (std::size_t j = 0; j < 1600; ++j) ASSERT_NEAR(sound[0][j], expected(inner, 48000 + j, 0), 1e-6) << j;
  EXPECT_TRUE(cache.cache().peek({L"*1", 1}));
  EXPECT_TRUE(sawRecursion());
  EXPECT_FALSE(cache.cache().peek({L"*1", 2}));
  const std::size_t blocks = cache.cache().getCount();
  // The next frame reads the same block from the cache.
  const auto next = hear(41);
  EXPECT_NEAR(next[0][5], expected(inner, 49600 + 5, 0), 1e-6);
  EXPECT_EQ(cache.cache().getCount(), blocks);
  // Second 2 renders when it is heard; past the inner scene's end the
  // outer object is silent.
  const auto later = hear(75);
  EXPECT_NEAR(later[0][5], expected(inner, 104000 + 5, 0), 1e-6);
  EXPECT_EQ(hear(86)[0], std::vector<float>(1600, 0.0f));
}

TEST_F(AudioRenderTest, VideoEffectsHearTheFrameTheyOrder) {
  buildWaveOverTone();
  const Edit::Scene& scene = *edit().getCurrentScene();
  // From a video frame: ready when the effect reads it.
  see(5);
  // From anywhere else: ready once its event is set.
  auto ordered = audio().createPreInputBuffer(*edit().getCurrentScene(), 6);
  auto waited = std::async(std::launch::async, [ordered] { ordered->wait(); });
  ASSERT_EQ(waited.wait_for(kBound), std::future_status::ready);
  const auto frames = heard();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].size(), 1600u);
  ASSERT_EQ(ordered->samples.getSamples(), 1600u);
  for (std::size_t j = 0; j < 1600; j += 7) {
    ASSERT_NEAR(frames[0][j], expected(scene, 8000 + j, 0), 1e-6) << j;
    ASSERT_NEAR(ordered->samples.getChannel(0)[j], expected(scene, 9600 + j, 0), 1e-6) << j;
  }

  // On the audio threads an order could wait for itself: refused.
  for (Worker::WorkerThread* thread : {&audio().getRequestThread(), &audio().getObjectThread()}) {
    auto refused = std::make_shared<std::promise<std::string>>();
    auto text = refused->get_future();
    thread->pushTask(0, [refused] {
      refused->set_value(TestSupport::exceptionText(
          [] { audio().createPreInputBuffer(*edit().getCurrentScene(), 6); }));
    });
    EXPECT_NE(wait(text).find("ordered on an audio render thread."), std::string::npos);
  }
}

TEST_F(AudioRenderTest, AWalkThatThrowsStillEndsThePreInputWait) {
  failuresExpected_ = true;
  buildWaveOverTone();
  script_.toneThrows = true;
  // Ordered from outside: the failed request ends the wait with no sound.
  auto failed = audio().createPreInputBuffer(*edit().getCurrentScene(), 3);
  auto waited = std::async(std::launch::async, [failed] { failed->wait(); });
  ASSERT_EQ(waited.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(failed->samples.getSamples(), 0u);
  // Ordered by a video frame: that frame fails, and the next one renders.
  auto lost = std::make_shared<std::atomic<bool>>(false);
  g_render->videoWorker.requestRenderingFrame(Render::RenderTaskType::Other, 3,
                                              [lost](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
                                                *lost = true;
                                              });
  g_render->videoWorker.getRequestThread().flush();
  script_.toneThrows = false;
  see(4);
  EXPECT_FALSE(*lost);
  const auto frames = heard();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].size(), 1600u);
}

TEST_F(AudioRenderTest, StoppingTheAudioWorkerEndsAPendingPreInputWait) {
  buildWaveOverTone();
  // The tone holds the audio object thread while the video frame waits for
  // the sound it ordered; then the audio worker stops, as at shutdown.
  Gate input;
  script_.toneInput = &input;
  auto done = std::make_shared<std::promise<std::vector<float>>>();
  auto frame = done->get_future();
  g_render->videoWorker.requestRenderingFrame(
      Render::RenderTaskType::Other, 5,
      [done](std::int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) { done->set_value(pixels(*target.texture)); });
  ASSERT_TRUE(input.waitHeld());
  auto stopping = std::async(std::launch::async, [] {
    audio().getRequestThread().stop();
    audio().getObjectThread().stop();
  });
  // The tone ends once the stop has begun, so its later tasks are dropped.
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (audio().getObjectThread().isRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  input.open();
  ASSERT_EQ(stopping.wait_for(kBound), std::future_status::ready);
  // The video frame finishes, its effect finding no sound.
  wait(frame);
  const auto frames = heard();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].empty());
  // An order to the stopped worker is answered at once, empty.
  auto late = audio().createPreInputBuffer(*edit().getCurrentScene(), 6);
  auto waited = std::async(std::launch::async, [late] { late->wait(); });
  ASSERT_EQ(waited.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(late->samples.getSamples(), 0u);
  auto none = std::make_shared<std::promise<bool>>();
  auto answered = none->get_future();
  audio().createSceneAudioBlock(edit().getCurrentScene(), 0,
                                [none](std::shared_ptr<Media::AudioBuffer> b) { none->set_value(b == nullptr); });
  EXPECT_TRUE(wait(answered));
}

TEST_F(AudioRenderTest, ScenesUsedAsPicturesRenderThroughTheImageCache) {
  build(1, [](Edit::Scene& scene) { scene.createObject(Solid::kName, 0, 0, 30); });
  build(0, [](Edit::Scene& scene) { scene.createObject(SceneFrame::kName, 0, 0, 30); });
  EXPECT_EQ(see(3), (std::vector<float>{1, 0, 0, 1}));
  Cache::ImageCache& images = Cache::CacheService::Get()->imageCache;
  EXPECT_TRUE(images.cache().peek({L"*1", 3}));
  // Ordered from outside, the frame renders as a request of its own.
  images.preloadMovieFrame(L"*1", 0, 0.5);
  const auto frame = images.getMovieFrame(L"*1", 0, 0.5);
  ASSERT_TRUE(frame);
  Media::ResourceBuffer uploaded;
  uploaded.createFromImage(*frame);
  const auto p = pixels(*uploaded.texture);
  EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 4), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<float>(p.end() - 4, p.end()), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_FALSE(sawRecursion());
  // A scene showing itself (a frame later): the inner render is refused
  // with the warning and gives a transparent picture, which is not that
  // frame's picture and so is not kept.
  build(1, [](Edit::Scene& scene) {
    scene.clearAll();
    effectAt<SceneFrame>(*scene.createObject(SceneFrame::kName, 0, 0, 30), 0).shift = 1;
  });
  EXPECT_EQ(see(2), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_TRUE(sawRecursion());
  EXPECT_TRUE(images.cache().peek({L"*1", 2}));
  EXPECT_FALSE(images.cache().peek({L"*1", 3}));
}

TEST_F(AudioRenderTest, ScenesOrderedFromOutsideAreReadOnlyUnderTheEditLock) {
  build(1, [](Edit::Scene& scene) {
    scene.createObject(Solid::kName, 0, 0, 30);
    toneAt(scene, 1, 0, 30);
  });
  Cache::CacheService& caches = *Cache::CacheService::Get();
  {
    Edit::UpdateSection section = edit().beginUpdate();
    script_.editing = true;
    // Ordered by another thread while the edit is under way.
    std::async(std::launch::async, [&caches] {
      caches.imageCache.preloadMovieFrame(L"*1", 0, 0.0);
      caches.audioCache.preloadAudio(L"*1", 0, 0, 48000, 1, 0, 1.0);
    }).wait();
    script_.editing = false;
  }
  EXPECT_TRUE(caches.imageCache.getMovieFrame(L"*1", 0, 0.0));
  EXPECT_TRUE(caches.audioCache.getBlock(L"*1", 0));
  EXPECT_FALSE(script_.readWhileEditing);
}

TEST_F(AudioRenderTest, BlocksThatAVideoFrameOrdersAreFinishedBeforeItsLockGoes) {
  // One frame, so the block's few tasks fit the audio queue's bound.
  build(1, [](Edit::Scene& scene) { toneAt(scene, 0, 0, 0); });
  build(0, [](Edit::Scene& scene) { scene.createObject(OrderSound::kName, 0, 0, 30); });
  // The audio object thread is busy when the frame orders the block.
  Gate busy;
  audio().getObjectThread().pushTask(0, [&busy] { busy.pass(); });
  ASSERT_TRUE(busy.waitHeld());
  auto done = std::make_shared<std::promise<void>>();
  auto frame = done->get_future();
  g_render->videoWorker.requestRenderingFrame(Render::RenderTaskType::Other, 0,
                                              [done](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
                                                g_script->frameHeld = false;
                                                done->set_value();
                                              });
  // The frame cannot end (and let the edit lock go) before the block is read.
  EXPECT_EQ(frame.wait_for(300ms), std::future_status::timeout);
  busy.open();
  wait(frame);
  EXPECT_TRUE(Cache::CacheService::Get()->audioCache.cache().peek({L"*1", 0}));
  EXPECT_FALSE(script_.readAfterFrame);
}

TEST_F(AudioRenderTest, WalksOnTwoThreadsDoNotTakeEachOtherForRecursion) {
  buildWaveOverTone();
  // The audio request thread stops inside its walk of the scene, holding
  // the scene's key; a video frame then walks the same scene's sound.
  Gate walking;
  script_.toneAudioRequest = &walking;
  auto sound = std::async(std::launch::async, [] { return hear(2); });
  ASSERT_TRUE(walking.waitHeld());
  see(3);
  walking.open();
  EXPECT_EQ(wait(sound)[0].size(), 1600u);
  const auto frames = heard();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].size(), 1600u);
  EXPECT_NEAR(frames[0][10], expected(*edit().getCurrentScene(), 4800 + 10, 0), 1e-6);
  EXPECT_FALSE(sawRecursion());
}

}  // namespace
