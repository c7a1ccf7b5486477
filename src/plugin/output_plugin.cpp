#include "plugin/output_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "edit/scene.h"
#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "plugin/neighbours.h"
#include "plugin/output_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace Plugin {

// ---- OutputPlugin ---------------------------------------------------------------

struct OutputPlugin::Setting {
  Setting(const char* name, OutputPlugin& plugin, std::int32_t defaultOrder)
      : config(name), orderKey(config, "order", &plugin.order, defaultOrder) {}
  System::Config config;
  System::Config::Int orderKey;
  std::optional<System::Config::Saver> saver;
};

OutputPlugin::OutputPlugin(std::wstring name, std::wstring fileFilter, std::wstring information, std::int32_t flags) {
  setDescription(std::move(name), std::move(fileFilter), std::move(information), flags);
}

OutputPlugin::~OutputPlugin() = default;

void OutputPlugin::setDescription(std::wstring name, std::wstring fileFilter, std::wstring information,
                                  std::int32_t flags) {
  name_ = std::move(name);
  fileFilter_ = std::move(fileFilter);
  information_ = std::move(information);
  flags_ = flags;
}

void OutputPlugin::showSetting() { throw System::makeException("Plugin::OutputPlugin::showSetting", "not implement."); }

std::wstring OutputPlugin::getSettingText() { return name_; }

void OutputPlugin::loadSettingSection(const char*) {}

std::optional<std::wstring> OutputPlugin::onCommand(std::int32_t controlId) {
  if (controlId != kSettingButton) return std::nullopt;
  showSetting();
  return getSettingText();
}

void OutputPlugin::attach(System::Config& section, std::optional<System::Config::Saver>& saver) {
  if (System::IniFile* settings = ::Setting::getMainIniFile()) {
    section.load(*settings);
    saver.emplace(section, *settings);
  } else {
    section.load(System::IniFile());
  }
}

void OutputPlugin::SaverSection::load(const char* sectionName,
                                      std::initializer_list<std::pair<const char*, std::int32_t*>> ints,
                                      std::initializer_list<std::pair<const char*, std::wstring*>> texts) {
  config_ = std::make_unique<System::Config>(sectionName);
  for (const auto& [key, variable] : ints) ints_.push_back(std::make_unique<System::Config::Int>(*config_, key, variable));
  for (const auto& [key, variable] : texts)
    texts_.push_back(std::make_unique<System::Config::String>(*config_, key, variable));
  attach(*config_, saver_);
}

void OutputPlugin::loadSetting(std::int32_t defaultOrder) {
  sectionName_ = "Output." + System::toUtf8(name_);
  setting_ = std::make_unique<Setting>(sectionName_.c_str(), *this, defaultOrder);
  attach(setting_->config, setting_->saver);
  loadSettingSection(sectionName_.c_str());
}

bool OutputPlugin::showSaveDialog(std::wstring& path, bool defaultExtension, bool overwritePrompt) {
  OutputPlugin* hook = (flags_ & kHasSetting) != 0 ? this : nullptr;
  const OutputService* service = OutputService::Get();
  return outputUi().showSaveFileDialog(path, fileFilter_, name_, hook, defaultExtension, overwritePrompt,
                                       service != nullptr ? service->getStartFolder() : std::wstring());
}

// ---- OutputFile -------------------------------------------------------------------

std::int64_t frameToSample(std::int64_t frame, std::int32_t audioRate, std::int32_t rate, std::int32_t scale) {
  if (rate == 0) return 0;
  return std::llround(static_cast<double>(audioRate) * static_cast<double>(frame) * static_cast<double>(scale) /
                      static_cast<double>(rate));
}

namespace {

template <typename Cache>
void resetCache(Cache* cache) {
  if (cache == nullptr) return;
  cache->worker().flush();
  cache->dropPendingIf([](const FrameKey&) { return true; });
  cache->clear();
  cache->setLimit(1);
}

}  // namespace

OutputFile::OutputFile(std::wstring filePath, bool notice) : path(std::move(filePath)), completionNotice(notice) {
  if (OutputService* service = OutputService::Get()) {
    frameCache = &service->frameCache;
    audioCache = &service->audioCache;
  }
  const Edit::Scene& scene = *editService->getCurrentScene();
  lastFrame = scene.lastFrame;
  width = scene.width;
  height = scene.height;
  rate = scene.rate;
  scale = scene.scale;
  audioRate = scene.audioRate;
  currentFrame = scene.currentFrame;
  resetCache(frameCache);
  resetCache(audioCache);

  startFrame = 0;
  frameCount = lastFrame + 1;
  if (scene.selectStartFrame >= 0 && scene.selectEndFrame >= 0) {
    startFrame = std::min(scene.selectStartFrame, lastFrame);
    frameCount = std::min(scene.selectEndFrame, lastFrame) - startFrame + 1;
  }
  audioStart = frameToSample(startFrame, audioRate, rate, scale);
  audioCount = frameToSample(frameCount, audioRate, rate, scale);
}

// The look-ahead loads it ordered render for it: they end before it goes,
// so none is left calling a renderer that may go next. Not when the last
// owner lets go on a loader's own thread, nor after the service went.
OutputFile::~OutputFile() {
  if (OutputService::Get() == nullptr) return;
  for (Worker::WorkerThread* worker : {frameCache != nullptr ? &frameCache->worker() : nullptr,
                                       audioCache != nullptr ? &audioCache->worker() : nullptr})
    if (worker != nullptr && !worker->isCurrentThread()) worker->flush();
}

std::function<bool()> OutputFile::cancelledTest() const {
  return [output = weak_from_this()] {
    const std::shared_ptr<const OutputFile> file = output.lock();
    return file != nullptr && file->isCancelled();
  };
}

bool OutputFile::anyFileAtPaths() const { return System::File::exists(path); }

void OutputFile::setProgress(std::int32_t done, std::int32_t total) {
  progress.done.store(done, std::memory_order_relaxed);
  progress.total.store(total, std::memory_order_relaxed);
}

bool OutputFile::fail() {
  Ending running = Ending::Running;
  ending_.compare_exchange_strong(running, Ending::Failed, std::memory_order_acq_rel);
  if (ending_.load(std::memory_order_acquire) == Ending::Kept) return false;
  cancel = true;
  return true;
}

bool OutputFile::keepResult(std::int32_t firstFrame, std::int32_t frames) {
  Ending running = Ending::Running;
  const bool kept = (frames > 0 || !isCancelled()) &&
                    ending_.compare_exchange_strong(running, Ending::Kept, std::memory_order_acq_rel);
  kept_ = {firstFrame, kept ? frames : 0};
  return kept;
}

void OutputFile::setFrameBufferSize(std::int32_t n) {
  frameBufferCount = std::max(n, 1);
  if (frameCache != nullptr) frameCache->setLimit(frameBufferCount);
}

void OutputFile::setAudioBufferSize(std::int32_t n) {
  audioBufferCount = std::max(n, 1);
  if (audioCache != nullptr) audioCache->setLimit(audioBufferCount);
}

namespace {

// Loads up to count ÷ 2 frames after f ahead, then waits for f itself.
template <typename Cache, typename MakeLoader>
auto fetchAhead(Cache* cache, std::int32_t f, std::uint32_t format, std::int32_t count, std::int32_t lastFrame,
                MakeLoader makeLoader) {
  using Buffer = typename Cache::BufferPtr;
  if (cache == nullptr) return Buffer();
  f = std::clamp(f, 0, std::max(lastFrame, 0));
  const std::int32_t end = std::min(lastFrame, std::max(f + count / 2, 0));
  for (std::int32_t g = f; g <= end; ++g) cache->preload(FrameKey{g, format}, makeLoader(g));
  return cache->get(FrameKey{f, format}, makeLoader(f));
}

}  // namespace

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideoFrame(std::int32_t frame, std::uint32_t format,
                                                              bool straightAlpha) {
  FrameCache* cache = frameCache;
  const auto cancelled = cancelledTest();
  return fetchAhead(cache, frame, format, frameBufferCount, lastFrame, [&](std::int32_t g) {
    return [cache, g, format, straightAlpha, cancelled] {
      OutputRender* render = neighbours().outputRender;
      if (render == nullptr) return;
      render->requestFrame(
          g, format, straightAlpha,
          [cache, g, format](std::shared_ptr<Media::ImageBuffer> image) {
            cache->store(FrameKey{g, format}, std::move(image), 1);
          },
          cancelled);
      render->flushVideo();
    };
  });
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::getAudioFrame(std::int32_t frame, std::uint32_t formatTag) {
  AudioFrameCache* cache = audioCache;
  const auto cancelled = cancelledTest();
  return fetchAhead(cache, frame, formatTag, audioBufferCount, lastFrame, [&](std::int32_t g) {
    return [cache, g, formatTag, cancelled] {
      OutputRender* render = neighbours().outputRender;
      if (render == nullptr) return;
      render->requestAudio(
          g,
          [cache, g, formatTag](const Media::AudioBuffer& samples) {
            auto raw = std::make_shared<Media::RawAudioBuffer>();
            raw->formatTag = formatTag;
            raw->channels = 2;
            raw->bitsPerSample = formatTag == 3 ? 32 : 16;
            raw->blockAlign = formatTag == 3 ? 8 : 4;
            samples.convertTo(*raw);
            cache->store(FrameKey{g, formatTag}, std::move(raw), 1);
          },
          cancelled);
      render->flushAudio();
    };
  });
}

void OutputFile::getAudioRange(std::int64_t start, std::int64_t count, std::uint32_t formatTag,
                               Media::RawAudioBuffer& destination) {
  destination.formatTag = formatTag;
  destination.channels = 2;
  destination.bitsPerSample = formatTag == 3 ? 32 : 16;
  destination.blockAlign = formatTag == 3 ? 8 : 4;
  const std::int64_t align = destination.blockAlign;
  // No more than the scene holds from start on, so a wild count never sizes
  // the buffer.
  const std::int64_t sceneEnd = frameToSample(std::int64_t{lastFrame} + 1, audioRate, rate, scale);
  count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(sceneEnd - start, 0));
  count = std::min<std::int64_t>(count, (std::int64_t{UINT32_MAX} - 31) / align);
  destination.bytes.allocMemory(static_cast<std::uint32_t>(count * align));
  std::int64_t copied = 0;
  if (rate > 0 && scale > 0 && audioRate > 0 && start >= 0) {
    for (std::int64_t i = start * rate / (std::int64_t{scale} * audioRate); copied < count && i <= lastFrame; ++i) {
      const std::int64_t first = frameToSample(i, audioRate, rate, scale);
      const std::int64_t offset = copied + start - first;
      const auto block = getAudioFrame(static_cast<std::int32_t>(i), formatTag);
      // A frame whose sound failed to render is silence of its length.
      const std::int64_t samples =
          block ? std::int64_t{block->samples} : frameToSample(i + 1, audioRate, rate, scale) - first;
      if (offset < 0 || offset >= samples) continue;
      const std::int64_t n = std::min(count - copied, samples - offset);
      std::uint8_t* to = destination.bytes.data() + copied * align;
      if (block) {
        std::memcpy(to, block->bytes.data() + offset * align, static_cast<std::size_t>(n * align));
      } else {
        std::memset(to, 0, static_cast<std::size_t>(n * align));
      }
      copied += n;
    }
  }
  destination.samples = static_cast<std::uint32_t>(copied);
  destination.bytes.allocMemory(static_cast<std::uint32_t>(copied * align));
}

}  // namespace Plugin
