#include "cache/media_caches.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "cache/neighbours.h"
#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "media/memory_budget.h"
#include "system/event_service.h"
#include "system/setting_service.h"

namespace Cache {

std::wstring makeScenePath(std::int32_t sceneId) { return L"*" + std::to_wstring(sceneId); }

bool isScenePath(const std::wstring& path) { return !path.empty() && path[0] == L'*'; }

std::shared_ptr<Edit::Scene> findScene(const std::wstring& path) {
  if (!isScenePath(path) || path.size() < 2 || path.size() > 11) return {};
  std::int64_t id = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] < L'0' || path[i] > L'9') return {};
    id = id * 10 + (path[i] - L'0');
  }
  if (id == 0 || id > INT32_MAX) return {};
  SceneServices* scenes = neighbours().scenes;
  if (scenes == nullptr) return {};
  return scenes->getScene(static_cast<std::int32_t>(id));
}

CacheSetting::CacheSetting(const char* key, std::int32_t defaultMegabytes, bool budgeted)
    : value_(section_, key, &megabytes, defaultMegabytes), budgeted_(budgeted) {
  megabytes = defaultMegabytes;
  if (System::IniFile* settings = Setting::getMainIniFile()) section_.load(*settings);
}

CacheSetting::~CacheSetting() {
  if (System::IniFile* settings = Setting::getMainIniFile()) section_.save(*settings);
}

namespace {

std::wstring trackPath(const std::wstring& path, std::int32_t track) {
  return InputServices::makeMultiTrackFileName(path, track);
}

std::shared_ptr<InputFile> openFile(const std::wstring& path, std::int32_t type) {
  InputServices* input = neighbours().input;
  return input != nullptr ? input->getInputFile(path, type) : nullptr;
}

std::int64_t byteSize(const Media::AudioBuffer& audio) {
  return static_cast<std::int64_t>(audio.getChannels()) * audio.getSamples() * sizeof(float);
}

std::int64_t byteSize(const Media::ImageBuffer& image) { return image.pixels.size(); }

// A changed scene loses its cached entries, and the renders still pending
// for it store nothing: they may have read the scene before the change.
template <typename Store>
void removeScene(Store& store, std::int32_t sceneId) {
  const std::wstring path = makeScenePath(sceneId);
  const auto ofScene = [&path](const CacheKey& key) { return key.path == path; };
  store.removeIf(ofScene);
  store.dropPendingIf(ofScene);
}

// A scene's block or frame as far as it is rendered. A render thread takes
// only what is cached: the renders its own walk ordered ran before it reads,
// and any other may be queued behind it, so waiting could never end.
template <typename Store>
typename Store::BufferPtr takeSceneEntry(Store& store, const CacheKey& key) {
  SceneRenderServices* render = neighbours().render;
  if (render != nullptr && render->isRenderThread()) return store.peek(key);
  return store.get(key, {});
}

// Orders a scene render for a key that is neither cached nor pending; the
// render's result (none on failure) resolves the key.
template <typename Store, typename Order>
void orderSceneEntry(Store& store, const CacheKey& key, Order order) {
  const auto ticket = store.reserve(key);
  if (!ticket) return;
  try {
    order([&store, key, ticket](typename Store::BufferPtr buffer) {
      const std::int64_t size = buffer ? byteSize(*buffer) : 0;
      store.fulfil(key, ticket, std::move(buffer), size);
    });
  } catch (...) {
    store.fulfil(key, ticket, nullptr, 0);
    throw;
  }
}

}  // namespace

// --- audio

AudioCache::AudioCache() { setting_.apply(cache_, setting_.megabytes); }

AudioCache::~AudioCache() { cache_.shutdown(); }

void AudioCache::setCacheSize(std::int32_t megabytes) { setting_.apply(cache_, megabytes); }

void AudioCache::onSceneChanged(std::int32_t sceneId) { removeScene(cache_, sceneId); }

AudioCache::BlockPosition AudioCache::getBlockPosition(std::int64_t numerator, std::uint32_t denominator,
                                                       std::uint32_t rate, double offset, double speed) {
  BlockPosition p;
  p.denominator = denominator;
  p.rate = rate;
  p.step = speed == 1.0 ? static_cast<std::int64_t>(rate) : std::llabs(std::llround(rate * speed));
  std::int64_t pos = p.step * numerator;
  if (offset != 0) {
    const double unitsPerSecond = static_cast<double>(static_cast<std::uint64_t>(denominator) * rate);
    pos = std::max<std::int64_t>(0, pos + std::llround(unitsPerSecond * offset));
  }
  if (denominator == 0 || rate == 0) return p;
  // Floor division: a position before the start falls in a negative block,
  // with its sample and remainder counted forward from that block's start.
  const auto floorDivide = [](std::int64_t a, std::int64_t b, std::int64_t& rest) {
    std::int64_t quotient = a / b;
    rest = a % b;
    if (rest < 0) rest += b, --quotient;
    return quotient;
  };
  const std::int64_t q = floorDivide(pos, denominator, p.remainder);
  p.block = floorDivide(q, rate, p.sample);
  return p;
}

void AudioCache::loadFileBlock(const AudioCacheKey& key) {
  std::shared_ptr<InputFile> file = openFile(key.path, InputServices::Audio);
  if (!file) return;
  std::shared_ptr<Media::AudioBuffer> block = file->readAudio(key.index);
  if (block) cache_.store(key, block, byteSize(*block));
}

std::shared_ptr<Media::AudioBuffer> AudioCache::getBlock(const std::wstring& cachePath, std::int64_t block) {
  // Positions before the start, or beyond what an index holds, have no sound.
  if (block < 0 || block > INT32_MAX) return {};
  const AudioCacheKey key{cachePath, static_cast<std::int32_t>(block)};
  if (isScenePath(cachePath)) return takeSceneEntry(cache_, key);
  return cache_.get(key, [this, key] { loadFileBlock(key); });
}

std::uint32_t AudioCache::getAudioRate(const std::wstring& cachePath) {
  if (isScenePath(cachePath)) {
    std::shared_ptr<Edit::Scene> scene = findScene(cachePath);
    return scene && scene->audioRate > 0 ? static_cast<std::uint32_t>(scene->audioRate) : 0;
  }
  std::shared_ptr<InputFile> file = openFile(cachePath, InputServices::Audio);
  if (!file) return 0;
  const std::int32_t rate = file->getAudioRate();
  return rate > 0 ? static_cast<std::uint32_t>(rate) : 0;
}

std::unique_ptr<Media::AudioBuffer> AudioCache::getAudio(const std::wstring& path, std::int32_t track,
                                                         std::int64_t numerator, std::uint32_t denominator,
                                                         std::uint32_t count, double offset, double speed) {
  const std::wstring cachePath = trackPath(path, track);
  const std::uint32_t rate = getAudioRate(cachePath);
  if (rate == 0) return {};
  auto result = std::make_unique<Media::AudioBuffer>();
  result->resize(count, 2);
  result->clear();
  if (denominator == 0 || count == 0) return result;
  const BlockPosition p = getBlockPosition(numerator, denominator, rate, offset, speed);
  std::int64_t block = p.block;
  std::int64_t i = p.sample;  // 0 up to rate
  std::int64_t avail = static_cast<std::int64_t>(denominator) - p.remainder;
  std::shared_ptr<Media::AudioBuffer> source;
  const float* in0 = nullptr;
  const float* in1 = nullptr;
  std::int64_t held = 0;
  // Blocks before the start hold silence; a block that cannot be had ends
  // the sound.
  const auto fetch = [&] {
    source = block < 0 ? nullptr : getBlock(cachePath, block);
    in0 = source ? source->getChannel(0) : nullptr;
    in1 = source ? source->getChannel(1) : nullptr;
    held = source ? source->getSamples() : 0;
    return block < 0 || source != nullptr;
  };
  if (!fetch() || (block >= 0 && held == 0) || p.step == 0) return result;

  float* out0 = result->getChannel(0);
  float* out1 = result->getChannel(1);
  auto reverse = [&](std::uint32_t n) {
    std::reverse(out0, out0 + n);
    std::reverse(out1, out1 + n);
  };
  for (std::uint32_t j = 0; j < count; ++j) {
    std::int64_t need = p.step;
    float a0 = 0;
    float a1 = 0;
    while (need > 0) {
      // The next block is fetched only when a sample needs it, so a span
      // that ends on a block's last sample keeps that sample.
      if (i == rate) {
        i = 0;
        ++block;
        if (!fetch()) {
          // The rest of the span is silent; reversed, that silence stands
          // for the latest time and so comes first.
          result->clearFrom(j);
          if (speed < 0) reverse(count);
          return result;
        }
      }
      const std::int64_t take = std::min(need, avail);
      const float w = take == p.step ? 1.0f : static_cast<float>(take) / static_cast<float>(p.step);
      // A short last block reads as silence past its end.
      if (i < held) {
        a0 += w * in0[i];
        a1 += w * in1[i];
      }
      need -= take;
      avail -= take;
      if (avail == 0) {
        avail = denominator;
        ++i;
      }
    }
    out0[j] = a0;
    out1[j] = a1;
  }
  if (speed < 0) reverse(count);
  return result;
}

void AudioCache::preloadAudio(const std::wstring& path, std::int32_t track, std::int64_t numerator,
                              std::uint32_t denominator, std::int64_t length, double offset, double speed) {
  const std::wstring cachePath = trackPath(path, track);
  const std::uint32_t rate = getAudioRate(cachePath);
  if (rate == 0 || denominator == 0) return;
  std::shared_ptr<Edit::Scene> scene;
  if (isScenePath(cachePath)) {
    scene = findScene(cachePath);
    if (!scene) return;
  }
  const std::int64_t first = std::max<std::int64_t>(0, getBlockPosition(numerator, denominator, rate, offset, speed).block);
  const std::int64_t last =
      std::min<std::int64_t>(INT32_MAX, getBlockPosition(numerator + length, denominator, rate, offset, speed).block);
  for (std::int64_t b = first; b <= last; ++b) {
    const AudioCacheKey key{cachePath, static_cast<std::int32_t>(b)};
    if (!scene) {
      cache_.preload(key, [this, key] { loadFileBlock(key); });
      continue;
    }
    SceneRenderServices* render = neighbours().render;
    if (render == nullptr) return;
    // Only the caller that reserves the key orders its render; the render
    // resolves it, with nothing when it fails, so no get waits for ever.
    orderSceneEntry(cache_, key, [&](auto done) { render->createSceneAudioBlock(scene, key.index, std::move(done)); });
  }
}

// --- images

ImageCache::ImageCache() {
  setting_.apply(cache_, setting_.megabytes);
  // Its pictures hold shares of the memory budget: a size set past the
  // budget must not keep a new picture out while old ones sit idle.
  Media::MemoryBudget::addIdleHolder(this, [this] { cache_.dropIdle(); });
}

ImageCache::~ImageCache() {
  Media::MemoryBudget::removeIdleHolder(this);
  cache_.shutdown();
}

void ImageCache::setCacheSize(std::int32_t megabytes) { setting_.apply(cache_, megabytes); }

void ImageCache::onSceneChanged(std::int32_t sceneId) { removeScene(cache_, sceneId); }

void ImageCache::loadFrame(const ImageCacheKey& key) {
  std::shared_ptr<InputFile> file = openFile(key.path, InputServices::Video);
  if (!file) return;
  std::shared_ptr<Media::ImageBuffer> image = file->readVideo(key.index);
  if (image) cache_.store(key, image, byteSize(*image));
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::wstring& path) {
  const ImageCacheKey key{path, 0};
  return cache_.get(key, [this, key] { loadFrame(key); });
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImageWithin(const std::wstring& path, std::uint32_t milliseconds) {
  const ImageCacheKey key{path, 0};
  return cache_.get(key, [this, key] { loadFrame(key); }, milliseconds);
}

void ImageCache::preloadImage(const std::wstring& path) {
  const ImageCacheKey key{path, 0};
  if (cache_.holds(key)) return;
  std::shared_ptr<InputFile> file = openFile(path, InputServices::Video);
  if (file) preloadFrame(key, *file);
}

void ImageCache::preloadFrame(const ImageCacheKey& key, InputFile& file) {
  // A frame larger than the whole cache would evict every other entry and
  // then itself: loaded ahead, it would only take memory from the frames
  // being drawn. It is loaded when it is wanted.
  if (file.getFrameBytes() > static_cast<std::uint64_t>(std::max(setting_.megabytes, 0)) << 20) return;
  cache_.preload(key, [this, key] { loadFrame(key); });
}

namespace {
// As a file's time-to-frame: the end of the scene's time shows its last
// frame, not the empty one after it.
std::int32_t sceneFrameAt(const Edit::Scene& scene, double time) {
  if (scene.scale == 0) return 0;
  const double frame = std::round(scene.rate * time / scene.scale);
  if (!(frame > 0)) return 0;
  const std::int32_t last = std::max(0, scene.lastFrame);
  return frame >= last ? last : static_cast<std::int32_t>(frame);
}
}  // namespace

std::shared_ptr<Media::ImageBuffer> ImageCache::getMovieFrame(const std::wstring& path, std::int32_t track,
                                                               double time) {
  const std::wstring cachePath = trackPath(path, track);
  if (isScenePath(cachePath)) {
    std::shared_ptr<Edit::Scene> scene = findScene(cachePath);
    if (!scene) return {};
    return takeSceneEntry(cache_, {cachePath, sceneFrameAt(*scene, time)});
  }
  std::shared_ptr<InputFile> file = openFile(cachePath, InputServices::Video);
  if (!file) return {};
  const ImageCacheKey key{cachePath, file->timeToFrame(time)};
  return cache_.get(key, [this, key] { loadFrame(key); });
}

void ImageCache::preloadMovieFrame(const std::wstring& path, std::int32_t track, double time) {
  const std::wstring cachePath = trackPath(path, track);
  if (isScenePath(cachePath)) {
    std::shared_ptr<Edit::Scene> scene = findScene(cachePath);
    SceneRenderServices* render = neighbours().render;
    if (!scene || render == nullptr) return;
    const ImageCacheKey key{cachePath, sceneFrameAt(*scene, time)};
    orderSceneEntry(cache_, key, [&](auto done) { render->renderSceneImage(scene, key.index, std::move(done)); });
    return;
  }
  std::shared_ptr<InputFile> file = openFile(cachePath, InputServices::Video);
  if (file) preloadFrame({cachePath, file->timeToFrame(time)}, *file);
}

// --- waveforms

WaveformCache::WaveformCache(AudioCache& audio) : audio_(audio) { setting_.apply(cache_, setting_.megabytes); }

WaveformCache::~WaveformCache() {
  abort_ = true;
  cache_.shutdown();
}

void WaveformCache::setCacheSize(std::int32_t megabytes) { setting_.apply(cache_, megabytes); }

std::shared_ptr<Media::WaveformBuffer> WaveformCache::getWaveform(const std::wstring& path, std::int32_t track) {
  const WaveformCacheKey key{trackPath(path, track), 0};
  if (std::shared_ptr<Media::WaveformBuffer> cached = cache_.peek(key)) return cached;
  // A full queue means the caller comes back later; it never waits here.
  if (cache_.worker().getTaskCount() < 2 && !cache_.isPending(key))
    cache_.preload(key, [this, key] { computeWaveform(key); });
  return {};
}

bool WaveformCache::mayCompute() {
  if (!cache_.worker().isRunning() || abort_) return false;
  if (ActivityServices* activity = neighbours().activity; activity != nullptr && activity->isFileOutputRunning())
    return false;
  SceneServices* scenes = neighbours().scenes;
  return scenes == nullptr || !scenes->isCurrentScenePlaying();
}

void WaveformCache::computeWaveform(const WaveformCacheKey& key) {
  if (!mayCompute()) return;
  std::shared_ptr<InputFile> file = openFile(key.path, InputServices::Audio);
  if (!file || !mayCompute()) return;
  const std::int64_t rate = file->getAudioRate();
  const std::int64_t samples = file->getAudioSamples();
  if (rate <= 0 || samples <= 0) return;
  const std::int64_t blocks = (samples + rate - 1) / rate;
  if (blocks > INT32_MAX / 256) return;
  auto waveform = std::make_shared<Media::WaveformBuffer>(static_cast<std::uint32_t>(blocks));
  for (std::int64_t b = 0; b < blocks; ++b) {
    std::shared_ptr<Media::AudioBuffer> block = audio_.getBlock(key.path, b);
    waveform->setFrame(block.get(), static_cast<std::int32_t>(b));
    if (!mayCompute()) return;
  }
  cache_.store(key, waveform, blocks * 256);
  Event::EventService::postEventCommand(Event::EventCommandType::LoadWaveform);
}

void WaveformCache::drain() {
  abort_ = true;
  cache_.worker().flush();
  abort_ = false;
}

void WaveformCache::stop() {
  abort_ = true;
  cache_.shutdown();
}

void WaveformCache::clear() {
  abort_ = true;
  cache_.clear();
  abort_ = false;
}

}  // namespace Cache
