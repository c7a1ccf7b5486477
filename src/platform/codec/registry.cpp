#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/codec/ffmpeg_codecs.h"

namespace Platform::Codec {
namespace {

constexpr DriverId kBuiltinDriver = 1;
// Registered drivers with a smaller number are tried before FFmpeg's.
constexpr std::uint32_t kBuiltinPriority = 100;

struct RegisteredDriver {
  DriverId id;
  AudioDriverFactory factory;
  std::uint32_t priority;
  std::uint32_t support;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, VideoCodecFactory>> video;
  std::vector<RegisteredDriver> audio;
  DriverId nextId = kBuiltinDriver + 1;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

VideoCodecFactory findRegisteredCodec(std::uint32_t handler) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const std::uint32_t folded = foldFourCC(handler);
  for (const auto& [code, factory] : r.video) {
    if (foldFourCC(code) == folded) return factory;
  }
  return nullptr;
}

}  // namespace

std::uint32_t foldFourCC(std::uint32_t code) {
  std::uint32_t folded = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    auto c = static_cast<std::uint8_t>(code >> shift);
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    folded |= static_cast<std::uint32_t>(c) << shift;
  }
  return folded;
}

std::unique_ptr<VideoCodec> openVideoCodec(std::uint32_t handler) {
  if (handler == 0) return nullptr;
  if (VideoCodecFactory factory = findRegisteredCodec(handler)) return factory();
  return createFfmpegVideoCodec(handler);
}

std::unique_ptr<VideoCodec> locateVideoCodec(const BitmapHeader* input, std::uint32_t inputSize) {
  if (input == nullptr || inputSize < sizeof(BitmapHeader)) return nullptr;
  return openVideoCodec(input->biCompression);
}

void registerVideoCodec(std::uint32_t handler, VideoCodecFactory factory) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.video.insert(r.video.begin(), {handler, std::move(factory)});
}

void unregisterVideoCodec(std::uint32_t handler) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.video, [handler](const auto& entry) { return entry.first == handler; });
}

MMRESULT enumAudioDrivers(const std::function<bool(const AudioDriverEntry& driver)>& callback) {
  std::vector<AudioDriverEntry> drivers;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const RegisteredDriver& driver : r.audio) drivers.push_back({driver.id, driver.support});
  }
  drivers.push_back({kBuiltinDriver, ACMDRIVERDETAILS_SUPPORTF_CODEC});
  for (const AudioDriverEntry& driver : drivers) {
    if (!callback(driver)) break;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT openAudioDriver(DriverId id, std::unique_ptr<AudioDriver>* driver) {
  if (driver == nullptr) return MMSYSERR_INVALPARAM;
  if (id == kBuiltinDriver) {
    *driver = createFfmpegAudioDriver();
    return MMSYSERR_NOERROR;
  }
  AudioDriverFactory factory;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const RegisteredDriver& entry : r.audio) {
      if (entry.id == id) factory = entry.factory;
    }
  }
  if (!factory) return MMSYSERR_INVALPARAM;
  *driver = factory();
  return *driver ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT getAudioDriverPriority(DriverId id, std::uint32_t* priority) {
  if (priority == nullptr) return MMSYSERR_INVALPARAM;
  if (id == kBuiltinDriver) {
    *priority = kBuiltinPriority;
    return MMSYSERR_NOERROR;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const RegisteredDriver& entry : r.audio) {
    if (entry.id == id) {
      *priority = entry.priority;
      return MMSYSERR_NOERROR;
    }
  }
  return MMSYSERR_INVALPARAM;
}

DriverId registerAudioDriver(AudioDriverFactory factory, std::uint32_t priority, std::uint32_t support) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const DriverId id = r.nextId++;
  r.audio.push_back({id, std::move(factory), priority, support});
  return id;
}

void unregisterAudioDriver(DriverId id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.audio, [id](const RegisteredDriver& entry) { return entry.id == id; });
}

}  // namespace Platform::Codec
