#include "cache/media_caches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "cache/neighbours.h"
#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/memory_budget.h"

namespace {

using namespace std::chrono_literals;

// A file of `seconds` one-second blocks at `rate`, whose sample k is k
// (channel 0) and -k (channel 1); block `missing` cannot be read.
class StandInFile : public Cache::InputFile {
 public:
  StandInFile(std::int32_t rate, std::int64_t samples, std::int32_t channels, std::int32_t missing)
      : rate_(rate), samples_(samples), channels_(channels), missing_(missing) {}
  std::int32_t getFrameCount() override { return 100; }
  std::int32_t getRate() override { return 30; }
  std::int32_t getScale() override { return 1; }
  std::int32_t getAudioRate() override { return rate_; }
  std::int64_t getAudioSamples() override { return samples_; }
  std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override {
    ++videoReads;
    auto image = std::make_shared<Media::ImageBuffer>();
    image->pixels.allocMemory(64);
    image->width = static_cast<std::uint32_t>(frame);
    return image;
  }
  std::shared_ptr<Media::AudioBuffer> readAudio(std::int32_t block) override {
    ++audioReads;
    const std::int64_t start = static_cast<std::int64_t>(block) * rate_;
    if (block == missing_ || start >= samples_) return {};
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(rate_, samples_ - start));
    auto audio = std::make_shared<Media::AudioBuffer>();
    audio->resize(n, static_cast<std::uint32_t>(channels_));
    for (std::uint32_t i = 0; i < n; ++i) {
      audio->getChannel(0)[i] = static_cast<float>(start + i);
      if (channels_ == 2) audio->getChannel(1)[i] = -static_cast<float>(start + i);
    }
    return audio;
  }
  std::atomic<int> audioReads{0};
  std::atomic<int> videoReads{0};

 private:
  std::int32_t rate_;
  std::int64_t samples_;
  std::int32_t channels_;
  std::int32_t missing_;
};

class StandInInput : public Cache::InputServices {
 public:
  std::shared_ptr<Cache::InputFile> getInputFile(const std::wstring& path, std::int32_t) override {
    auto found = files.find(path);
    return found != files.end() ? found->second : nullptr;
  }
  std::map<std::wstring, std::shared_ptr<StandInFile>> files;
};

class MediaCaches : public ::testing::Test {
 protected:
  void SetUp() override {
    input.files[L"s.wav"] = std::make_shared<StandInFile>(8, 40, 2, -1);
    input.files[L"m.wav"] = std::make_shared<StandInFile>(8, 40, 1, -1);
    input.files[L"gap.wav"] = std::make_shared<StandInFile>(8, 40, 2, 1);
    input.files[L":2s.wav"] = input.files[L"s.wav"];
    installed_.install(Cache::neighbours().input, &input);
  }
  void TearDown() override { installed_.remove(); }
  StandInInput input;

 private:
  System::Installer installed_;
};

TEST(AudioBlockPosition, SplitsPositionsIntoBlocksSamplesAndRemainders) {
  struct Case {
    std::int64_t n;
    std::uint32_t d, r;
    double offset, speed;
    std::int64_t block, sample, remainder, step;
  };
  const Case cases[] = {
      {100, 48000, 48000, 0, 1.0, 0, 100, 0, 48000},
      {48000 * 3 + 5, 48000, 48000, 0, 1.0, 3, 5, 0, 48000},
      {100, 48000, 48000, 0, 2.0, 0, 200, 0, 96000},
      {100, 48000, 48000, 0, -2.0, 0, 200, 0, 96000},
      {100, 48000, 48000, -1.0, 1.0, 0, 0, 0, 48000},   // before 0 starts at 0
      {100, 48000, 48000, 0.5, 1.0, 0, 24100, 0, 48000},
      {1, 44100, 48000, 0, 1.0, 0, 1, 3900, 48000},       // 48000/44100 of a sample
      // Before the start: the block before 0, counted forward from its start.
      {-1, 48000, 48000, 0, 1.0, -1, 47999, 0, 48000},
      {-1, 44100, 48000, 0, 1.0, -1, 47998, 40200, 48000},
      {-48001, 48000, 48000, 0, 1.0, -2, 47999, 0, 48000},
  };
  for (const Case& c : cases) {
    auto p = Cache::AudioCache::getBlockPosition(c.n, c.d, c.r, c.offset, c.speed);
    EXPECT_EQ(p.block, c.block) << c.n << " " << c.speed;
    EXPECT_EQ(p.sample, c.sample) << c.n << " " << c.speed;
    EXPECT_EQ(p.remainder, c.remainder) << c.n << " " << c.speed;
    EXPECT_EQ(p.step, c.step) << c.n << " " << c.speed;
  }
}

TEST_F(MediaCaches, AudioSpansCopyAverageAndReverseAcrossBlocks) {
  Cache::AudioCache cache;
  // Speed 1 with the file's rate: one to one, across a block boundary.
  auto same = cache.getAudio(L"s.wav", 0, 6, 8, 4, 0, 1.0);
  ASSERT_TRUE(same);
  for (int j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(same->getChannel(0)[j], 6.0f + j);
    EXPECT_FLOAT_EQ(same->getChannel(1)[j], -6.0f - j);
  }
  // Speed 2 averages pairs: sample positions 4..5, 6..7, ...
  auto fast = cache.getAudio(L"s.wav", 0, 2, 8, 3, 0, 2.0);
  EXPECT_FLOAT_EQ(fast->getChannel(0)[0], 4.5f);
  EXPECT_FLOAT_EQ(fast->getChannel(0)[2], 8.5f);
  // A negative speed is the forward span at the absolute speed, reversed.
  auto back = cache.getAudio(L"s.wav", 0, 2, 8, 3, 0, -2.0);
  EXPECT_FLOAT_EQ(back->getChannel(0)[0], 8.5f);
  EXPECT_FLOAT_EQ(back->getChannel(0)[2], 4.5f);
  // An offset before the start starts at sample 0; a track has its own path.
  auto early = cache.getAudio(L"s.wav", 2, 1, 8, 2, -3.0, 1.0);
  EXPECT_FLOAT_EQ(early->getChannel(0)[0], 0.0f);
  EXPECT_FLOAT_EQ(early->getChannel(0)[1], 1.0f);
  // Mono fills both channels.
  auto mono = cache.getAudio(L"m.wav", 0, 3, 8, 1, 0, 1.0);
  EXPECT_FLOAT_EQ(mono->getChannel(0)[0], 3.0f);
  EXPECT_FLOAT_EQ(mono->getChannel(1)[0], 3.0f);
  // No sound at all: empty.
  EXPECT_FALSE(cache.getAudio(L"none.wav", 0, 0, 8, 4, 0, 1.0));
  // Blocks are loaded once per cache path (track 2 is a path of its own).
  EXPECT_EQ(input.files[L"s.wav"]->audioReads.load(), 3);
}

TEST_F(MediaCaches, SpansThatStartBeforeTheSoundAreSilentUntilIt) {
  Cache::AudioCache cache;
  struct Case {
    std::int64_t n;
    std::uint32_t d;
    double speed;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {-2, 8, 1.0, {0, 0, 0, 1, 2}},
      {-3, 16, 1.0, {0, 0, 0, 0, 0, 1}},  // half a sample at a time
      {-12, 8, 1.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},  // a block and a half before
      {-2, 8, -1.0, {2, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const auto span = cache.getAudio(L"s.wav", 0, c.n, c.d, static_cast<std::uint32_t>(c.expected.size()), 0, c.speed);
    ASSERT_TRUE(span);
    for (std::size_t j = 0; j < c.expected.size(); ++j) {
      EXPECT_EQ(span->getChannel(0)[j], c.expected[j]) << j;
      EXPECT_EQ(span->getChannel(1)[j], -c.expected[j]) << j;
    }
  }
}

TEST_F(MediaCaches, AMissingOrShortBlockLeavesTheRestSilent) {
  Cache::AudioCache cache;
  // Block 1 cannot be read: the span from it on is silent.
  auto gap = cache.getAudio(L"gap.wav", 0, 6, 8, 4, 0, 1.0);
  EXPECT_FLOAT_EQ(gap->getChannel(0)[1], 7.0f);
  EXPECT_FLOAT_EQ(gap->getChannel(0)[2], 0.0f);
  EXPECT_FLOAT_EQ(gap->getChannel(0)[3], 0.0f);
  // Reversed, the missing later time comes first: silence, then what was
  // read, backwards.
  auto back = cache.getAudio(L"gap.wav", 0, 6, 8, 4, 0, -1.0);
  EXPECT_FLOAT_EQ(back->getChannel(0)[0], 0.0f);
  EXPECT_FLOAT_EQ(back->getChannel(0)[1], 0.0f);
  EXPECT_FLOAT_EQ(back->getChannel(0)[2], 7.0f);
  EXPECT_FLOAT_EQ(back->getChannel(0)[3], 6.0f);
  EXPECT_FLOAT_EQ(back->getChannel(1)[3], -6.0f);
  // The last block of a file is shorter than a second: nothing past its end is read.
  input.files[L"short.wav"] = std::make_shared<StandInFile>(8, 10, 2, -1);
  auto tail = cache.getAudio(L"short.wav", 0, 9, 8, 3, 0, 1.0);
  EXPECT_FLOAT_EQ(tail->getChannel(0)[0], 9.0f);
  EXPECT_FLOAT_EQ(tail->getChannel(0)[1], 0.0f);
  // A zero denominator is silence, not a division by zero.
  auto zero = cache.getAudio(L"s.wav", 0, 6, 0, 2, 0, 1.0);
  ASSERT_TRUE(zero);
  EXPECT_FLOAT_EQ(zero->getChannel(0)[0], 0.0f);
}

TEST_F(MediaCaches, SceneChangesDropThatScenesBlocksAndFramesOnly) {
  Cache::AudioCache audio;
  Cache::ImageCache images;
  audio.cache().store({L"*3", 0}, std::make_shared<Media::AudioBuffer>(), 1);
  audio.cache().store({L"*3", 1}, std::make_shared<Media::AudioBuffer>(), 1);
  audio.cache().store({L"*31", 0}, std::make_shared<Media::AudioBuffer>(), 1);
  images.cache().store({L"*3", 5}, std::make_shared<Media::ImageBuffer>(), 1);
  // A render still running for the scene was started on the old data.
  const auto pending = audio.cache().reserve({L"*3", 2});
  ASSERT_TRUE(pending);
  audio.onSceneChanged(3);
  images.onSceneChanged(3);
  EXPECT_EQ(audio.cache().getCount(), 1u);
  EXPECT_EQ(images.cache().getCount(), 0u);
  EXPECT_FALSE(audio.cache().isPending({L"*3", 2}));
  audio.cache().fulfil({L"*3", 2}, pending, std::make_shared<Media::AudioBuffer>(), 1);
  EXPECT_FALSE(audio.cache().peek({L"*3", 2}));
  EXPECT_EQ(Cache::makeScenePath(31), L"*31");
  for (const wchar_t* path : {L"*0", L"*x", L"*", L"*99999999999"}) EXPECT_FALSE(Cache::findScene(path)) << path;
}

// The project's scenes as the caches see them: scene 3 only.
class StandInScenes : public Cache::SceneServices {
 public:
  std::shared_ptr<Edit::Scene> getScene(std::int32_t id) override { return id == 3 ? scene : nullptr; }
  bool isCurrentScenePlaying() override { return scene->playing != 0; }
  std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(3, 0);
};

TEST_F(MediaCaches, ScenesAndTheirPlaybackComeThroughThePort) {
  StandInScenes scenes;
  scenes.scene->audioRate = 44100;
  Cache::AudioCache audio;
  EXPECT_FALSE(Cache::findScene(L"*3")) << "no scenes installed";
  EXPECT_EQ(audio.getAudioRate(L"*3"), 0u);
  System::Installer project(Cache::neighbours().scenes, &scenes);
  EXPECT_EQ(Cache::findScene(L"*3"), scenes.scene);
  EXPECT_FALSE(Cache::findScene(L"*4"));
  EXPECT_EQ(audio.getAudioRate(L"*3"), 44100u);

  // Playback holds waveform work back like file output.
  Cache::WaveformCache waveforms(audio);
  scenes.scene->playing = 1;
  EXPECT_FALSE(waveforms.getWaveform(L"s.wav", 0));
  waveforms.cache().worker().flush();
  EXPECT_FALSE(waveforms.cache().peek({L"s.wav", 0}));
}

TEST_F(MediaCaches, SceneFramesThatNobodyRendersDoNotBlock) {
  Cache::ImageCache images;
  auto got = std::async(std::launch::async, [&] { return images.cache().get({L"*3", 0}, {}); });
  ASSERT_EQ(got.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(got.get());
}

thread_local bool t_rendering = false;

// Tells the caches which threads render.
class StandInRender : public Cache::SceneRenderServices {
 public:
  bool isRenderThread() override { return t_rendering; }
  void createSceneAudioBlock(const std::shared_ptr<Edit::Scene>&, std::int32_t,
                             std::function<void(std::shared_ptr<Media::AudioBuffer>)> done) override {
    done(nullptr);
  }
  void renderSceneImage(const std::shared_ptr<Edit::Scene>&, std::int32_t,
                        std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) override {
    done(nullptr);
  }
};

TEST_F(MediaCaches, RenderThreadsNeverWaitForAPendingSceneBlock) {
  StandInRender render;
  Cache::neighbours().render = &render;
  Cache::AudioCache audio;
  const Cache::AudioCacheKey key{L"*3", 0};
  const auto ticket = audio.cache().reserve(key);
  ASSERT_TRUE(ticket);
  // A render thread might hold the very queue that the render waits in.
  auto onRender = std::async(std::launch::async, [&] {
    t_rendering = true;
    return audio.getBlock(L"*3", 0);
  });
  ASSERT_EQ(onRender.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(onRender.get());
  // Any other thread waits for the render's result.
  auto elsewhere = std::async(std::launch::async, [&] { return audio.getBlock(L"*3", 0); });
  EXPECT_EQ(elsewhere.wait_for(20ms), std::future_status::timeout);
  audio.cache().fulfil(key, ticket, std::make_shared<Media::AudioBuffer>(), 1);
  ASSERT_EQ(elsewhere.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(elsewhere.get());
  // Once rendered, render threads take it too.
  t_rendering = true;
  EXPECT_TRUE(audio.getBlock(L"*3", 0));
  t_rendering = false;
}

TEST_F(MediaCaches, ImagesAndMovieFramesLoadThroughTheInputFile) {
  Cache::ImageCache images;
  auto still = images.getImage(L"s.wav");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->width, 0u);
  auto frame = images.getMovieFrame(L"s.wav", 0, 1.0);  // 30 fps: frame 30
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 30u);
  EXPECT_EQ(images.getMovieFrame(L"s.wav", 0, 100.0)->width, 99u);  // limited to the last frame
  EXPECT_FALSE(images.getImage(L"none.png"));
  images.preloadMovieFrame(L"s.wav", 0, 1.0);
  images.cache().worker().flush();
  EXPECT_EQ(input.files[L"s.wav"]->videoReads.load(), 3);
}

class StandInActivity : public Cache::ActivityServices {
 public:
  bool isFileOutputRunning() override { return outputRunning; }
  std::atomic<bool> outputRunning{false};
};

TEST_F(MediaCaches, WaveformsAreComputedInTheBackgroundExceptDuringOutput) {
  StandInActivity activity;
  System::Installer busy(Cache::neighbours().activity, &activity);
  Cache::AudioCache audio;
  Cache::WaveformCache waveforms(audio);
  activity.outputRunning = true;
  EXPECT_FALSE(waveforms.getWaveform(L"s.wav", 0));  // never waits
  waveforms.cache().worker().flush();
  EXPECT_FALSE(waveforms.cache().peek({L"s.wav", 0}));

  activity.outputRunning = false;
  std::shared_ptr<Media::WaveformBuffer> waveform;
  ASSERT_TRUE(TestSupport::eventually([&] { return (waveform = waveforms.getWaveform(L"s.wav", 0)) != nullptr; }));
  EXPECT_EQ(waveform->getFrames(), 5u);
  EXPECT_EQ(waveforms.cache().getTotal(), 5 * 256);
  waveforms.clear();
  EXPECT_EQ(waveforms.cache().getCount(), 0u);
}

}  // namespace

// A cache whose entries hold shares of the memory budget keeps at most a
// quarter of it, so that what it holds idle leaves the rest of a set limit
// to the frames drawn; the others keep their size.
TEST(CacheSizes, TheCachesOfTheBudgetsSharesKeepAQuarterOfItAtMost) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  Cache::ImageCache images;
  Cache::AudioCache audio;
  struct Case {
    std::uint64_t budget;  // 0: the machine's default
    std::int32_t size;
    std::int64_t images, audio;  // the limits given
  };
  const std::int64_t quarter = static_cast<std::int64_t>(System::MemoryBudget::getDefaultLimit() / 4);
  const Case cases[] = {
      {300 * kMiB, 768, 75 * kMiB, 768 * kMiB},
      {300 * kMiB, 16, 16 * kMiB, 16 * kMiB},
      {0, 768, std::min(768 * kMiB, quarter), 768 * kMiB},
  };
  for (const Case& c : cases) {
    System::MemoryBudget::setLimit(c.budget);
    images.setCacheSize(c.size);
    audio.setCacheSize(c.size);
    EXPECT_EQ(images.cache().getLimit(), c.images) << c.budget << " " << c.size;
    EXPECT_EQ(audio.cache().getLimit(), c.audio) << c.budget << " " << c.size;
  }
  System::MemoryBudget::setLimit(0);
}
