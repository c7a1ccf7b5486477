#include "plugin/external_output_plugin.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "plugin/decode_buffer.h"
#include "plugin/module_table.h"
#include "plugin/neighbours.h"
#include "system/file.h"
#include "system/log.h"
#include "system/text.h"

namespace Plugin {
namespace {

constexpr const char* kConstructPlace = "Plugin::ExternalOutputPlugin::ExternalOutputPlugin";

// The export whose func_output runs; only one runs at a time.
std::atomic<ExternalOutputFile*> g_current{nullptr};

// The image format a module's format code asks for; 0 for none.
std::uint32_t imageFormatOf(std::uint32_t code) {
  switch (code) {
    case 0: return Media::kImageBgrx8;
    case Media::makeFourCC('Y', 'U', 'Y', '2'): return Media::kImageYuy2;
    case Media::makeFourCC('P', 'A', '6', '4'): return Media::kImageRgba16;
    case Media::makeFourCC('H', 'F', '6', '4'): return Media::kImageHalfFloat;
    case Media::makeFourCC('Y', 'C', '4', '8'): return Media::kImageYc48;
    default: return 0;
  }
}

// Clears the current export when func_output returns or throws.
struct CurrentOutput {
  explicit CurrentOutput(ExternalOutputFile* file) { g_current = file; }
  ~CurrentOutput() { g_current = nullptr; }
  CurrentOutput(const CurrentOutput&) = delete;
  CurrentOutput& operator=(const CurrentOutput&) = delete;
};

}  // namespace

// ---- ExternalOutputPlugin ---------------------------------------------------------------

ExternalOutputPlugin::ExternalOutputPlugin(const std::wstring& modulePath)
    : OutputPlugin(L"", L"", L"", 0), modulePath_(modulePath) {
  const auto* table = static_cast<const OUTPUT_PLUGIN_TABLE*>(loadModuleTable(
      modulePath, kGetOutputPluginTable, "(OUTPUT_PLUGIN_TABLE * (*)())proc", kConstructPlace, module_));
  initializeExternalOutputPlugin(table);
}

ExternalOutputPlugin::~ExternalOutputPlugin() = default;

void ExternalOutputPlugin::initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table) {
  std::wstring name, filter, information;
  System::guardedCall(
      "memcpy", kConstructPlace,
      [&] {
        copyModuleBytes(table, &table_, sizeof(OUTPUT_PLUGIN_TABLE));
        name = moduleText(table_.name, false);
        filter = moduleText(table_.filefilter, true);
        information = moduleText(table_.information, false);
      },
      &modulePath_);
  std::int32_t flags = 0;
  if ((table_.flag & kTableVideo) != 0) flags |= kVideo;
  if ((table_.flag & kTableAudio) != 0) flags |= kAudio;
  if (table_.func_config != nullptr) flags |= kHasSetting;
  setDescription(std::move(name), std::move(filter), std::move(information), flags);
}

std::shared_ptr<OutputFile> ExternalOutputPlugin::createOutputFile() {
  std::wstring path;
  if (!showSaveDialog(path, true, true)) return nullptr;
  return std::make_shared<ExternalOutputFile>(*this, path);
}

void ExternalOutputPlugin::showSetting() {
  if (table_.func_config == nullptr) return;
  void* module = module_.get();
  call("table.func_config", "Plugin::ExternalOutputPlugin::showSetting",
       [&] { return table_.func_config(nullptr, module); });
}

std::wstring ExternalOutputPlugin::getSettingText() {
  if (table_.func_get_config_text == nullptr) return {};
  return call("table.func_get_config_text", "Plugin::ExternalOutputPlugin::getSettingText",
              [&] { return moduleText(table_.func_get_config_text(), false); });
}

// ---- ExternalOutputFile -------------------------------------------------------------------

ExternalOutputFile::ExternalOutputFile(ExternalOutputPlugin& plugin, std::wstring filePath)
    : OutputFile(std::move(filePath), true), plugin_(plugin) {}

bool ExternalOutputFile::save() {
  CurrentOutput current(this);
  setFrameBufferSize(4);
  setAudioBufferSize(4);
  const std::u16string saveFile = System::toUtf16(path);
  OUTPUT_INFO info;
  std::memset(&info, 0, sizeof(info));
  info.flag = 3;
  info.w = width;
  info.h = height;
  info.rate = rate;
  info.scale = scale;
  info.n = frameCount;
  info.audio_rate = audioRate;
  info.audio_ch = 2;
  info.audio_n = static_cast<std::int32_t>(std::min<std::int64_t>(audioCount, INT32_MAX));
  info.savefile = saveFile.c_str();
  info.func_get_video = &getVideo;
  info.func_get_audio = &getAudio;
  info.func_is_abort = &isAbort;
  info.func_rest_time_disp = &setRemainingTime;
  info.func_set_buffer_size = &setBufferSize;
  const OUTPUT_PLUGIN_TABLE& table = plugin_.getTable();
  return plugin_.call("table.func_output", "Plugin::ExternalOutputFile::save",
                      [&] { return table.func_output(&info); });
}

// The callbacks run inside the module: nothing may be thrown through it.
void* ExternalOutputFile::getVideo(std::int32_t frame, std::uint32_t code) {
  constexpr const char* kPlace = "Plugin::ExternalOutputFile::getVideo";
  ExternalOutputFile* file = g_current;
  if (file == nullptr) return nullptr;
  const std::uint32_t format = imageFormatOf(code);
  if (format == 0) {
    System::makeException(kPlace, "invalid video format.");
    return nullptr;
  }
  WriterBuffer& shared = writerBuffer();
  std::lock_guard lock(shared.mutex);
  try {
    Media::ImageBuffer::getBitmapInfoHeader(shared.header, format, static_cast<std::uint32_t>(file->width),
                                            static_cast<std::uint32_t>(file->height));
    shared.data.allocMemory(shared.header.biSizeImage);
    const auto image = file->getVideoFrame(file->startFrame + frame, format, true);
    if (image) {
      image->convertTo(shared.header, shared.data.data());
    } else {
      System::makeException(kPlace, "getVideo() failed.");
      std::memset(shared.data.data(), 0, shared.data.size());
    }
    return shared.data.data();
  } catch (const std::exception&) {
    // Logged when it was made.
    return nullptr;
  }
}

void* ExternalOutputFile::getAudio(std::int32_t start, std::int32_t length, std::int32_t* read, std::uint32_t format) {
  if (read != nullptr) *read = 0;
  ExternalOutputFile* file = g_current;
  if (file == nullptr) return nullptr;
  if (format != 1 && format != 3) {
    System::makeException("Plugin::ExternalOutputFile::getAudio", "invalid audio format.");
    return nullptr;
  }
  OutputAudioBuffer& shared = outputAudioBuffer();
  std::lock_guard lock(shared.mutex);
  try {
    // Only the samples of the output range.
    const std::int64_t count = std::min<std::int64_t>(length, file->audioCount - start);
    file->getAudioRange(file->audioStart + start, count, format, shared.audio);
    if (read != nullptr) *read = static_cast<std::int32_t>(shared.audio.samples);
    return shared.audio.bytes.data();
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool ExternalOutputFile::isAbort() {
  ExternalOutputFile* file = g_current;
  return file != nullptr && file->isCancelled();
}

void ExternalOutputFile::setRemainingTime(std::int32_t now, std::int32_t total) {
  if (ExternalOutputFile* file = g_current) file->setProgress(now, total);
}

void ExternalOutputFile::setBufferSize(std::int32_t videoSize, std::int32_t audioSize) {
  if (ExternalOutputFile* file = g_current) {
    file->setFrameBufferSize(videoSize);
    file->setAudioBufferSize(audioSize);
  }
}

}  // namespace Plugin
