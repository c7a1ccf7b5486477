#include "plugin/external_input_plugin.h"

#include <cstring>
#include <limits>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "plugin/decode_buffer.h"
#include "plugin/module_table.h"
#include "system/file.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {
namespace {

constexpr const char* kConstructPlace = "Plugin::ExternalInputPlugin::ExternalInputPlugin";
constexpr std::int32_t kMaxSide = 16384;
std::int32_t pixelFormatOf(const BITMAPINFOHEADER& header) {
  switch (header.biCompression) {
    case 0:
      if (header.biBitCount == 24) return Media::kImageBgrx8;
      if (header.biBitCount == 32) return Media::kImageBgra8;
      return 0;
    case Media::makeFourCC('Y', 'U', 'Y', '2'): return Media::kImageYuy2;
    case Media::makeFourCC('P', 'A', '6', '4'): return Media::kImageRgba16;
    case Media::makeFourCC('H', 'F', '6', '4'): return Media::kImageHalfFloat;
    case Media::makeFourCC('Y', 'C', '4', '8'): return Media::kImageYc48;
    default: return 0;
  }
}

}  // namespace

ExternalInputPlugin::ExternalInputPlugin(const std::wstring& modulePath)
    : InputPlugin(L"", L"", L"", 0), modulePath_(modulePath) {
  const auto* table = static_cast<const INPUT_PLUGIN_TABLE*>(loadModuleTable(
      modulePath, kGetInputPluginTable, "(INPUT_PLUGIN_TABLE*(*)())proc", kConstructPlace, module_));
  initializeExternalInputPlugin(table);
}

ExternalInputPlugin::~ExternalInputPlugin() = default;

void ExternalInputPlugin::initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* table) {
  std::wstring name, filter, information;
  System::guardedCall(
      "memcpy", kConstructPlace,
      [&] {
        copyModuleBytes(table, &table_, sizeof(INPUT_PLUGIN_TABLE));
        name = moduleText(table_.name, false);
        filter = moduleText(table_.filefilter, true);
        information = moduleText(table_.information, false);
      },
      &modulePath_);
  std::int32_t flags = 0;
  if ((table_.flag & kTableVideo) != 0) flags |= kReadsVideo;
  if ((table_.flag & kTableAudio) != 0) flags |= kReadsAudio;
  if (table_.func_config != nullptr) flags |= kHasSetting;
  setDescription(std::move(name), std::move(filter), std::move(information), flags);
  System::Log::verboseW("Plugin::ExternalInputPlugin::initializeExternalInputPlugin",
                        L"[%s] INPUT_PLUGIN_TABLE.flag=%d video=%d audio=%d", getName().c_str(), table_.flag,
                        table_.flag & 1, (table_.flag >> 1) & 1);
}

std::unique_lock<std::mutex> ExternalInputPlugin::lockCalls() {
  if ((table_.flag & kTableConcurrent) != 0) return std::unique_lock<std::mutex>();
  return std::unique_lock<std::mutex>(mutex_);
}

std::shared_ptr<InputFile> ExternalInputPlugin::createInputFile(const std::wstring& path, std::int32_t track) {
  auto file = std::make_shared<ExternalInputFile>(*this);
  if (!file->open(path, track)) return nullptr;
  return file;
}

void ExternalInputPlugin::showSetting(void* parentWindow) {
  if (table_.func_config == nullptr) return;
  auto lock = lockCalls();
  void* module = module_.get();
  call("table.func_config", "Plugin::ExternalInputPlugin::showSetting",
       [&] { return table_.func_config(parentWindow, module); });
}

// ---- Files ------------------------------------------------------------------------

ExternalInputPlugin::ExternalInputFile::ExternalInputFile(ExternalInputPlugin& plugin)
    : owner(&plugin), table(&plugin.table_) {}

ExternalInputPlugin::ExternalInputFile::~ExternalInputFile() {
  if (handle == nullptr) return;
  try {
    auto lock = owner->lockCalls();
    owner->call("table.func_close", "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile",
                [&] { return table->func_close(handle); });
  } catch (const std::exception&) {
    // Already logged; nothing more can be done with the handle.
  }
}

bool ExternalInputPlugin::ExternalInputFile::open(const std::wstring& path, std::int32_t track) {
  constexpr const char* kPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
  auto lock = owner->lockCalls();
  const std::u16string wide = System::toUtf16(path);
  handle = owner->call("table.func_open", kPlace, [&] { return table->func_open(wide.c_str()); });
  if (handle == nullptr) return false;

  const auto setTrack = [&](std::int32_t type, std::int32_t index) {
    return owner->call("table.func_set_track", kPlace, [&] { return table->func_set_track(handle, type, index); });
  };
  if ((table->flag & kTableTracks) != 0) {
    flags |= kMultiTrack;
    videoTrackCount = setTrack(0, -1);
    audioTrackCount = setTrack(1, -1);
    if (videoTrackCount > 0) {
      const std::int32_t index = std::min(videoTrackCount - 1, track);
      if (setTrack(0, index) != index) return false;
    }
    if (audioTrackCount > 0) {
      const std::int32_t index = std::min(audioTrackCount - 1, track);
      if (setTrack(1, index) != index) return false;
    }
  }

  INPUT_INFO info;
  std::memset(&info, 0, sizeof(info));
  BITMAPINFOHEADER bitmap{};
  WAVEFORMATEX wave{};
  const bool described = owner->call("table.func_info_get", kPlace, [&] {
    if (!table->func_info_get(handle, &info)) return false;
    // The formats live in the module's memory; read them inside the guard.
    if ((info.flag & 1) != 0) std::memcpy(static_cast<void*>(&bitmap), info.format, sizeof(bitmap));
    if ((info.flag & 2) != 0) std::memcpy(static_cast<void*>(&wave), info.audio_format, sizeof(WAVEFORMATEX) - 2);
    return true;
  });
  if (!described) return false;

  if ((info.flag & 1) != 0) {
    flags |= kVideo;
    frameCount = info.n;
    rate = static_cast<std::uint32_t>(info.rate);
    scale = static_cast<std::uint32_t>(info.scale);
    width = bitmap.biWidth;
    height = bitmap.biHeight;
    pixelFormat = pixelFormatOf(bitmap);
    if (pixelFormat == 0 || frameCount < 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
      return false;
    }
  }
  if ((info.flag & 2) != 0) {
    flags |= kAudio;
    audioSampleCount = info.audio_n;
    audioFormatTag = wave.wFormatTag;
    samplingRate = static_cast<std::int32_t>(wave.nSamplesPerSec);
    bitsPerSample = wave.wBitsPerSample;
    channels = wave.nChannels;
    if (audioFormatTag != 1 && audioFormatTag != 3) return false;
    if (audioSecondBytes(wave.nSamplesPerSec, wave.wBitsPerSample, wave.nChannels) == 0) return false;
  }
  if ((info.flag & 0x10) != 0) flags |= kTimeToFrame;

  const auto count = [this](std::int32_t kind, std::int32_t tracks) {
    if ((flags & kind) == 0) return 0;
    return (flags & kMultiTrack) != 0 ? tracks : 1;
  };
  System::Log::verboseW("Plugin::ExternalInputPlugin::ExternalInputFile::open",
                        L"[%s] INPUT_INFO.flag=%d video=%d audio=%d multitrack=%d time2frame=%d",
                        owner->getName().c_str(), info.flag, count(kVideo, videoTrackCount),
                        count(kAudio, audioTrackCount), (flags & kMultiTrack) != 0 ? 1 : 0,
                        (flags & kTimeToFrame) != 0 ? 1 : 0);
  return true;
}

std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(std::int32_t frame) {
  VideoDecodeBuffer& shared = videoDecodeBuffer();
  std::lock_guard sharedLock(shared.mutex);
  const auto format = static_cast<std::uint32_t>(pixelFormat);
  shared.setFormat(format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  {
    auto lock = owner->lockCalls();
    void* data = shared.data.data();
    owner->call("table.func_read_video", "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo",
                [&] { return table->func_read_video(handle, frame, data); });
  }
  return shared.createImage(format);
}

std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(std::int32_t block) {
  AudioDecodeBuffer& shared = audioDecodeBuffer();
  std::lock_guard sharedLock(shared.mutex);
  shared.setSecond(static_cast<std::uint32_t>(audioFormatTag), static_cast<std::uint32_t>(samplingRate),
                   static_cast<std::uint32_t>(bitsPerSample), static_cast<std::uint32_t>(channels));
  const std::int64_t start = std::int64_t{block} * samplingRate;
  // A start the module's interface cannot express stays silent.
  if (start >= 0 && start <= std::numeric_limits<std::int32_t>::max()) {
    auto lock = owner->lockCalls();
    void* data = shared.data.data();
    owner->call("table.func_read_audio", "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio", [&] {
      return table->func_read_audio(handle, static_cast<std::int32_t>(start), samplingRate, data);
    });
  }
  return shared.createBlock();
}

std::int32_t ExternalInputPlugin::ExternalInputFile::timeToFrame(double seconds) {
  if ((flags & kTimeToFrame) == 0) return InputFile::timeToFrame(seconds);
  auto lock = owner->lockCalls();
  return owner->call("table.func_time_to_frame", "Plugin::ExternalInputPlugin::ExternalInputFile::timeToFrame",
                     [&] { return table->func_time_to_frame(handle, seconds); });
}

}  // namespace Plugin
