#include "plugin/input_service.h"

#include <algorithm>

#include "cache/neighbours.h"
#include "effect/neighbours.h"
#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "media/memory_budget.h"
#include "media/model_buffer.h"
#include "media/svg_document.h"
#include "plugin/avi_reader.h"
#include "plugin/external_input_plugin.h"
#include "plugin/image_reader.h"
#include "plugin/plugin_registration.h"
#include "plugin/trust_module_service.h"
#include "plugin/wave_reader.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/left_out.h"
#include "system/log.h"
#include "system/memory_budget.h"
#include "system/notice.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Plugin {

// ---- InputFileCache ---------------------------------------------------------

std::shared_ptr<InputFile> InputFileCache::get(const Key& key,
                                               const std::function<std::shared_ptr<InputFile>()>& open) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->file;
  }
  std::shared_ptr<InputFile> file = open();
  if (file->frameCount > 1 || (file->flags & InputFile::kAudio) != 0) insert(key, file);
  return file;
}

void InputFileCache::insert(const Key& key, const std::shared_ptr<InputFile>& file) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    total_ -= found->second->weight;
    entries_.erase(found->second);
    index_.erase(found);
  }
  entries_.push_front(Entry{1, file, key});
  index_[key] = entries_.begin();
  total_ += 1;
  evict();
}

void InputFileCache::evict() {
  while (total_ > capacity_ && !entries_.empty()) {
    total_ -= entries_.back().weight;
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
}

void InputService::setFileHandleMax(std::int32_t count) {
  fileHandleMax = count;
  cache_.setCapacity(count);
}

void InputFileCache::setCapacity(std::int32_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
  evict();
}

void InputFileCache::clear() {
  std::lock_guard lock(mutex_);
  index_.clear();
  entries_.clear();
  total_ = 0;
}

std::size_t InputFileCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

namespace {

// The file a path names: without a track prefix.
std::wstring fileOf(const std::wstring& path) {
  const bool track = path.size() >= 2 && path[0] == L':';
  return track ? path.substr(2) : path;
}

// The file a path names, as the user knows it.
std::wstring shownFile(const std::wstring& path) { return System::displayPath(fileOf(path)); }

Platform::PathState stateOfFile(const std::wstring& path) {
  std::wstring expanded = fileOf(path);
  System::FileName::expandVariable(expanded);
  return Platform::getPathState(System::nativePath(expanded));
}

// Failures are few; a run over many missing names starts again.
constexpr std::size_t kRememberedFailures = 1024;

}  // namespace

// ---- FailedOpens ----------------------------------------------------------------

std::optional<OpenFailure> FailedOpens::recall(const Key& key) {
  std::optional<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    entry = found->second;
  }
  // The file is looked at outside the lock: other threads recall meanwhile.
  if (entry->state == stateOfFile(key.path)) return entry->failure;
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found != entries_.end() && found->second.state == entry->state) entries_.erase(found);
  return std::nullopt;
}

std::uint64_t FailedOpens::getGeneration() {
  std::lock_guard lock(mutex_);
  return generation_;
}

void FailedOpens::remember(const Key& key, const Platform::PathState& state, const OpenFailure& failure,
                           std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return;
  if (entries_.size() >= kRememberedFailures) entries_.clear();
  entries_.insert_or_assign(key, Entry{state, failure});
}

void FailedOpens::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  ++generation_;
}

// ---- The effect framework's view of media files ------------------------------

class InputService::FileServices final : public Effect::MediaFileServices {
 public:
  explicit FileServices(InputService& service) : service_(service) {}

  bool canLoadSvg(const std::wstring& path) override { return Media::SvgDocument::canLoadFile(path); }
  // Loads the model once to see that it loads; it is not kept.
  bool canLoadModel(const std::wstring& path) override { return Media::loadModel(path, false) != nullptr; }
  bool isVideoExtension(const std::wstring& extension) override {
    return service_.getVideoTable().count(extension) != 0;
  }
  bool isAudioExtension(const std::wstring& extension) override {
    return service_.getAudioTable().count(extension) != 0;
  }
  bool isImageExtension(const std::wstring& extension) override {
    return service_.getImageTable().count(extension) != 0;
  }
  std::optional<InputFileInfo> openAnyType(const std::wstring& path) override {
    const std::shared_ptr<InputFile> file = service_.getInputFileAnyType(path);
    if (!file) return std::nullopt;
    InputFileInfo info{static_cast<std::uint32_t>(file->flags), file->frameCount};
    info.width = file->width;
    info.height = file->height;
    info.rate = static_cast<std::int32_t>(file->rate);
    info.scale = static_cast<std::int32_t>(file->scale);
    return info;
  }
  std::wstring describeOpenFailure(const std::wstring& path, std::int32_t kind) override {
    return service_.describeOpenFailure(path, kind);
  }

 private:
  InputService& service_;
};

// ---- The caches' view of media files --------------------------------------------

class InputService::CacheInput final : public Cache::InputServices {
 public:
  // A file that does not open or a read that fails is a missing frame or
  // silence to the caches, told to the render that goes without it
  // (system/left_out.h); the failure was logged when its exception was made.
  class File final : public Cache::InputFile {
   public:
    File(std::shared_ptr<Plugin::InputFile> file, std::wstring path, InputService& service)
        : file_(std::move(file)), path_(std::move(path)), service_(service) {}
    std::int32_t getFrameCount() override { return file_->frameCount; }
    std::int32_t getRate() override { return static_cast<std::int32_t>(file_->rate); }
    std::int32_t getScale() override { return static_cast<std::int32_t>(file_->scale); }
    std::int32_t getAudioRate() override { return file_->samplingRate; }
    std::int64_t getAudioSamples() override { return file_->audioSampleCount; }
    // Every picture and frame the caches hold comes through here: each is
    // admitted to the memory budget by the size its file tells, before a
    // pixel is decoded.
    std::uint64_t getFrameBytes() override {
      return std::uint64_t{static_cast<std::uint32_t>(file_->width)} * static_cast<std::uint32_t>(file_->height) *
             bytesPerPixel();
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override {
      Media::MemoryBudget::Admission admitted = Media::MemoryBudget::admitPicture(
          static_cast<std::uint32_t>(file_->width), static_cast<std::uint32_t>(file_->height), bytesPerPixel());
      if (!admitted) {
        Media::MemoryBudget::reportRefused(shownFile(path_));
        return nullptr;
      }
      // A still that cannot be decoded is not decoded again until its file
      // changes.
      const bool still = file_->frameCount == 1;
      const std::uint64_t generation = service_.failedReads_.getGeneration();
      const Platform::PathState before = still ? stateOfFile(path_) : Platform::PathState{};
      try {
        const System::MemoryBudget::NamedRefusals named;
        return Media::MemoryBudget::keepWith(file_->readVideo(frame), std::move(admitted.picture));
      } catch (const std::bad_alloc&) {
        Media::MemoryBudget::reportRefused(shownFile(path_));
      } catch (const System::OutOfMemoryException&) {
        Media::MemoryBudget::reportRefused(shownFile(path_));
      } catch (const std::exception& e) {
        if (still) {
          const OpenFailure failure(System::Exception(e.what()), kUnreadableFile);
          service_.failedReads_.remember({path_, kVideo}, before, failure, generation);
        }
        System::LeftOut::note(kUnreadableFile, shownFile(path_));
      }
      return nullptr;
    }
    std::shared_ptr<Media::AudioBuffer> readAudio(std::int32_t block) override {
      try {
        return file_->readAudio(block);
      } catch (const std::exception&) {
        System::LeftOut::note(kUnreadableFile, shownFile(path_));
        return nullptr;
      }
    }

   private:
    std::uint32_t bytesPerPixel() const {
      const std::uint32_t bytes = Media::imageBytesPerPixel(static_cast<std::uint32_t>(file_->pixelFormat));
      return bytes != 0 ? bytes : 4;
    }

    std::shared_ptr<Plugin::InputFile> file_;
    std::wstring path_;  // with its track prefix
    InputService& service_;
  };

  explicit CacheInput(InputService& service) : service_(service) {}
  std::shared_ptr<Cache::InputFile> getInputFile(const std::wstring& path, std::int32_t type) override {
    if (path.empty() || (type != kVideo && type != kAudio)) return nullptr;
    try {
      if (std::optional<OpenFailure> failure = service_.failedReads_.recall({path, type})) throw *failure;
      std::shared_ptr<Plugin::InputFile> file = service_.openRemembered(path, type);
      return file ? std::make_shared<File>(std::move(file), path, service_) : nullptr;
    } catch (const OpenFailure& e) {
      System::LeftOut::note(e.reason, shownFile(path));
      return nullptr;
    }
  }

 private:
  InputService& service_;
};

// ---- InputService -------------------------------------------------------------

namespace {

constexpr const char* kOpenPlace = "Plugin::InputService::openFile";

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

// Why a file does not open, as the user reads it.
constexpr const wchar_t* kNoReader = L"この種類のファイルを読み込めるプラグインがありません";
constexpr const wchar_t* kNoVideo = L"映像が含まれていません";
constexpr const wchar_t* kNoAudio = L"音声が含まれていません";

// The line the exception logs names the file and the reason: at the log
// file's level it is all the file keeps of the failure.
[[noreturn]] void throwOpenError(const char* message, const std::wstring& path, const wchar_t* reason = kUnreadableFile) {
  const std::string note =
      System::toUtf8(path) + " : " + System::toUtf8(Translate::translate(Translate::Table::Message, reason));
  throw OpenFailure(System::makeException(kOpenPlace, message, note.c_str()), reason);
}

std::wstring makeFilter(const wchar_t* title, const InputService::ExtensionTable& table) {
  std::wstring patterns;
  for (const auto& [extension, plugins] : table) {
    if (!patterns.empty()) patterns += L';';
    patterns += L"*." + extension;
  }
  std::wstring filter = title;
  filter += L" (" + patterns + L")";
  filter.push_back(L'\0');
  filter += patterns;
  filter.push_back(L'\0');
  return filter;
}

}  // namespace

InputService::InputService() : trust_(TrustModuleService::Get()) {
  if (System::IniFile* settings = ::Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(System::IniFile());
  }
  cache_.setCapacity(fileHandleMax);

  registerPlugin("Plugin::ImageFileReader", [] { return std::make_shared<ImageFileReader>(); });
  registerPlugin("Plugin::WindowsImageReader", [] { return std::make_shared<WindowsImageReader>(); });
  registerPlugin("Plugin::AviFileReader", [] { return std::make_shared<AviFileReader>(); });
  registerPlugin("Plugin::WaveFileReader", [] { return std::make_shared<WaveFileReader>(); });

  std::wstring folder = L"%Plugin%";
  System::FileName::expandVariable(folder);
  for (const System::FileEntry& file : System::File::findFiles(L"%Plugin%/*.tvi2", folder)) {
    if (trust_ == nullptr || !trust_->checkTrustModuleFile(file.path)) continue;
    const std::wstring path = file.path;
    registerPlugin("Plugin::ExternalInputPlugin", [&path] { return std::make_shared<ExternalInputPlugin>(path); });
  }
  updateExtTypeList();

  fileServices_ = std::make_unique<FileServices>(*this);
  installed_.install(Effect::neighbours().files, fileServices_.get());
  cacheInput_ = std::make_unique<CacheInput>(*this);
  installed_.install(Cache::neighbours().input, cacheInput_.get());
}

InputService::~InputService() {
  installed_.remove();
  cache_.clear();
}

void InputService::registerPlugin(const char* typeName, const std::function<std::shared_ptr<InputPlugin>()>& make) {
  registerStep(plugins_, registeredCount_, "input", "Plugin::InputService::registerPlugin", typeName, make);
}

std::wstring InputService::MakeMultiTrackFileName(const std::wstring& path, std::int32_t track) {
  if (track > kMaxTrack) {
    throw System::makeException("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
  }
  if (track <= 0) return path;
  return std::wstring(L":") + static_cast<wchar_t>(L'0' + track) + path;
}

std::shared_ptr<InputFile> InputService::openFile(const std::wstring& path, std::int32_t kind) {
  std::int32_t track = 0;
  std::wstring filePath = path;
  if (!path.empty() && path[0] == L':') {
    track = path.size() > 1 ? static_cast<std::int32_t>(path[1]) - 48 : -1;
    if (track > kMaxTrack || track < 0) throwOpenError("invalid track index.", path);
    filePath = path.substr(2);
  }
  System::Log::infoW(kOpenPlace, L"open media file [%s]:%d", filePath.c_str(), track);

  const ExtensionTable& table = kind == kVideo ? videoTable_ : audioTable_;
  const auto entry = table.find(System::FileName::getExtension(filePath));
  if (entry == table.end()) throwOpenError("not supported file.", filePath, kNoReader);
  // Readers open what they are given: a pipe would hold one (and the media
  // behind it) until a writer came, a device might never end.
  std::wstring expanded = filePath;
  System::FileName::expandVariable(expanded);
  if (const wchar_t* reason = System::File::whyNoFile(expanded)) throwOpenError("can not open file.", filePath, reason);

  std::shared_ptr<InputFile> file;
  for (const std::shared_ptr<InputPlugin>& plugin : entry->second) {
    file = plugin->createInputFile(filePath, track);
    if (file) {
      file->plugin = plugin.get();
      break;
    }
  }
  if (!file) {
    const wchar_t* reason = nullptr;
    for (auto plugin = entry->second.begin(); reason == nullptr && plugin != entry->second.end(); ++plugin)
      reason = (*plugin)->whyDeclined(filePath);
    throwOpenError("can not open file.", filePath, reason != nullptr ? reason : kUnreadableFile);
  }
  if (kind == kVideo && (file->flags & InputFile::kVideo) == 0) throwOpenError("file is no video.", filePath, kNoVideo);
  if (kind != kVideo && (file->flags & InputFile::kAudio) == 0) throwOpenError("file is no audio.", filePath, kNoAudio);
  return file;
}

std::wstring InputService::describeOpenFailure(const std::wstring& path, std::int32_t kind) {
  const wchar_t* reason = nullptr;
  try {
    if (kind == kVideo || kind == kAudio) {
      openFile(path, kind);
    } else if (!getInputFileAnyType(path)) {
      // As either kind: the reason of the kind whose readers know the
      // extension, video first.
      const bool video = videoTable_.count(System::FileName::getExtension(path)) != 0 ||
                         audioTable_.count(System::FileName::getExtension(path)) == 0;
      openFile(path, video ? kVideo : kAudio);
    }
    return {};
  } catch (const OpenFailure& e) {
    reason = e.reason;
  } catch (const std::exception&) {
    reason = kUnreadableFile;
  }
  return shownFile(path) + L"\n" + Translate::translate(Translate::Table::Message, reason);
}

std::shared_ptr<InputFile> InputService::openRemembered(const std::wstring& path, std::int32_t kind) {
  const InputFileCache::Key key{path, kind};
  if (std::optional<OpenFailure> failure = failedOpens_.recall(key)) throw *failure;
  // The state before the open: a file changed while it is tried is tried
  // again.
  const std::uint64_t generation = failedOpens_.getGeneration();
  Platform::PathState before;
  try {
    std::shared_ptr<InputFile> file = cache_.get(key, [&] {
      before = stateOfFile(path);
      return openFile(path, kind);
    });
    const std::int32_t wanted = kind == kVideo ? InputFile::kVideo : InputFile::kAudio;
    return (file->flags & wanted) != 0 ? file : nullptr;
  } catch (const OpenFailure& e) {
    failedOpens_.remember(key, before, e, generation);
    throw;
  } catch (const std::exception& e) {
    const OpenFailure failure(System::Exception(e.what()), kUnreadableFile);
    failedOpens_.remember(key, before, failure, generation);
    throw failure;
  }
}

std::shared_ptr<InputFile> InputService::getInputFile(const std::wstring& path, std::int32_t kind) {
  if (path.empty() || (kind != kVideo && kind != kAudio)) return nullptr;
  try {
    return openRemembered(path, kind);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<InputFile> InputService::getInputFileAnyType(const std::wstring& path) {
  // A kind that no reader of the extension gives is not tried: the failure
  // would be logged for a file that opens as the other.
  const std::wstring extension = System::FileName::getExtension(fileOf(path));
  bool video = false, audio = false;
  cache_.whileNoneOpens([&] {
    video = videoTable_.count(extension) != 0;
    audio = audioTable_.count(extension) != 0;
  });
  if (video || !audio) {
    if (std::shared_ptr<InputFile> file = getInputFile(path, kVideo)) return file;
  }
  return audio ? getInputFile(path, kAudio) : nullptr;
}

void InputService::noteUnreadable(const std::wstring& path, std::int32_t kind) {
  if (path.empty() || (kind != kVideo && kind != kAudio)) return;
  try {
    openRemembered(path, kind);
  } catch (const OpenFailure& e) {
    System::LeftOut::note(e.reason, shownFile(path));
  }
}

void InputService::clearInputFileCache() {
  cache_.clear();
  failedOpens_.clear();
  failedReads_.clear();
}

void InputService::updateExtTypeList() {
  std::stable_sort(plugins_.begin(), plugins_.end(),
                   [](const auto& a, const auto& b) { return a->priority < b->priority; });
  ExtensionTable video, audio, image;
  constexpr const char* kTag = "Plugin::InputService::updateExtTypeList";
  for (const std::shared_ptr<InputPlugin>& plugin : plugins_) {
    const std::int32_t flags = plugin->getFlags();
    for (const std::wstring& written : plugin->getExtList()) {
      const std::wstring extension = lower(written);
      if (extension.empty()) continue;
      const wchar_t* name = plugin->getName().c_str();
      if ((flags & InputPlugin::kReadsVideo) != 0) {
        video[extension].push_back(plugin);
        System::Log::infoW(kTag, L"[Video] %s -> [%s]", extension.c_str(), name);
      }
      if ((flags & InputPlugin::kReadsAudio) != 0) {
        audio[extension].push_back(plugin);
        System::Log::infoW(kTag, L"[Audio] %s -> [%s]", extension.c_str(), name);
      }
      if ((flags & InputPlugin::kReadsImage) != 0) {
        image[extension].push_back(plugin);
        System::Log::infoW(kTag, L"[Image] %s -> [%s]", extension.c_str(), name);
      }
    }
  }
  // Files are opened under the cache's lock, on any thread: they see the
  // old tables or the new ones, never a half-built one.
  cache_.whileNoneOpens([&] {
    videoTable_.swap(video);
    audioTable_.swap(audio);
    imageTable_.swap(image);
  });
  // Other readers may read what failed.
  failedOpens_.clear();
  failedReads_.clear();
  videoFilter_ = makeFilter(L"VideoFile", videoTable_);
  audioFilter_ = makeFilter(L"AudioFile", audioTable_);
  imageFilter_ = makeFilter(L"ImageFile", imageTable_);
}

}  // namespace Plugin
