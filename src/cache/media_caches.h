#pragma once
// The media caches: one-second audio blocks and images or video frames,
// each a preload cache with its budget in the "Cache" section. Scenes used
// as media are addressed by "*" and their id and rendered by the render
// workers; their blocks and frames are dropped when the scene changes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cache/cache_key.h"
#include "cache/preload_cache.h"
#include "system/config.h"
#include "system/memory_budget.h"

namespace Edit {
class Scene;
}
namespace Media {
class AudioBuffer;
class ImageBuffer;
class WaveformBuffer;
}  // namespace Media

namespace Cache {

class InputFile;

std::wstring makeScenePath(std::int32_t sceneId);
// The current project's scene of a "*" path; none for id 0, text without a
// number or an unknown id.
std::shared_ptr<Edit::Scene> findScene(const std::wstring& path);
bool isScenePath(const std::wstring& path);

// A cache's one "Cache" key, loaded when built and saved when destroyed.
class CacheSetting {
 public:
  // budgeted: the entries hold shares of the memory budget.
  CacheSetting(const char* key, std::int32_t defaultMegabytes, bool budgeted = false);
  ~CacheSetting();
  CacheSetting(const CacheSetting&) = delete;
  CacheSetting& operator=(const CacheSetting&) = delete;
  std::int32_t megabytes = 0;
  // Stores the size and gives the store its byte limit: the size, and for
  // a cache whose entries hold shares of the memory budget, at most a
  // quarter of the budget, so that what it keeps idle leaves the rest of
  // a set limit to the frames drawn.
  template <typename Store>
  void apply(Store& store, std::int32_t size) {
    megabytes = size;
    std::int64_t bytes = static_cast<std::int64_t>(size) << 20;
    if (budgeted_) bytes = std::min(bytes, static_cast<std::int64_t>(System::MemoryBudget::getLimit() / 4));
    store.setLimit(bytes);
  }

 private:
  System::Config section_{"Cache"};
  System::Config::Int value_;
  bool budgeted_;
};

class AudioCache {
 public:
  using Store = System::PreLoadCache<AudioCacheKey, Media::AudioBuffer>;
  struct BlockPosition {
    std::int64_t block = 0;
    std::int64_t sample = 0;     // in the block
    std::int64_t remainder = 0;  // in 1/d of a sample
    std::uint32_t denominator = 1;
    std::uint32_t rate = 0;
    std::int64_t step = 0;  // units of one output sample
  };

  AudioCache();
  ~AudioCache();

  static BlockPosition getBlockPosition(std::int64_t numerator, std::uint32_t denominator, std::uint32_t rate,
                                        double offset, double speed);
  // Two channels of count samples from the sample position numerator ÷
  // denominator; empty when the path has no sound.
  std::unique_ptr<Media::AudioBuffer> getAudio(const std::wstring& path, std::int32_t track, std::int64_t numerator,
                                               std::uint32_t denominator, std::uint32_t count, double offset,
                                               double speed);
  void preloadAudio(const std::wstring& path, std::int32_t track, std::int64_t numerator, std::uint32_t denominator,
                    std::int64_t length, double offset, double speed);
  std::uint32_t getAudioRate(const std::wstring& cachePath);
  // Waits for the block; file blocks are loaded, scene blocks only taken.
  std::shared_ptr<Media::AudioBuffer> getBlock(const std::wstring& cachePath, std::int64_t block);
  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return setting_.megabytes; }
  void onSceneChanged(std::int32_t sceneId);
  Store& cache() { return cache_; }

 private:
  void loadFileBlock(const AudioCacheKey& key);

  CacheSetting setting_{"AudioCacheSize", 64};
  Store cache_{16};
};

class ImageCache {
 public:
  using Store = System::PreLoadCache<ImageCacheKey, Media::ImageBuffer>;

  ImageCache();
  ~ImageCache();

  std::shared_ptr<Media::ImageBuffer> getImage(const std::wstring& path);
  // The same, none when the image has not come within the milliseconds.
  std::shared_ptr<Media::ImageBuffer> getImageWithin(const std::wstring& path, std::uint32_t milliseconds);
  void preloadImage(const std::wstring& path);
  std::shared_ptr<Media::ImageBuffer> getMovieFrame(const std::wstring& path, std::int32_t track, double time);
  void preloadMovieFrame(const std::wstring& path, std::int32_t track, double time);
  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return setting_.megabytes; }
  void onSceneChanged(std::int32_t sceneId);
  // The loader of a file key: frame key.index of the file.
  void loadFrame(const ImageCacheKey& key);
  Store& cache() { return cache_; }

 private:
  void preloadFrame(const ImageCacheKey& key, InputFile& file);

  CacheSetting setting_{"ImageCacheSize", 768, true};
  Store cache_{16};
};

class WaveformCache {
 public:
  using Store = System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer>;

  explicit WaveformCache(AudioCache& audio);
  ~WaveformCache();

  // The cached waveform, or empty while it is computed; never waits.
  std::shared_ptr<Media::WaveformBuffer> getWaveform(const std::wstring& path, std::int32_t track);
  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return setting_.megabytes; }
  // Aborts the queued computations, waits for them and empties the cache.
  void clear();
  // Aborts the queued computations and waits for them.
  void drain();
  // Aborts and stops the worker for good (at shutdown).
  void stop();
  Store& cache() { return cache_; }

 private:
  void computeWaveform(const WaveformCacheKey& key);
  bool mayCompute();

  AudioCache& audio_;
  std::atomic<bool> abort_{false};
  CacheSetting setting_{"WaveformCacheSize", 64};
  Store cache_{2};
};

}  // namespace Cache
