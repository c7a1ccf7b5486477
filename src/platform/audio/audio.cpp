#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio/subsystem.h"

namespace Platform::Audio {

namespace {

constexpr std::uint32_t kMinSampleRate = 1000;
constexpr std::uint32_t kMaxSampleRate = 200000;
constexpr std::uint32_t kDefaultDeviceRate = 48000;
constexpr Uint16 kDeviceFrames = 512;

class SdlEngine;

class SdlSourceVoice final : public SourceVoice {
 public:
  SdlSourceVoice(SdlEngine& engine, std::uint32_t rate) : engine_(engine), rate_(rate) {}

  void destroyVoice() override;
  HRESULT start(std::uint32_t flags, std::uint32_t operationSet) override;
  HRESULT stop(std::uint32_t flags, std::uint32_t operationSet) override;
  HRESULT setVolume(float volume, std::uint32_t operationSet) override;
  void getVolume(float* volume) override;
  HRESULT submitSourceBuffer(const SourceBuffer& buffer) override;
  HRESULT flushSourceBuffers() override;
  void getState(VoiceState* state, std::uint32_t flags) override;
  HRESULT setSourceSampleRate(std::uint32_t rate) override;

  // Adds what the voice plays next to the device's stereo frames; called
  // with the engine's lock held.
  void mix(float* out, std::uint32_t frames, std::uint32_t deviceRate);

 private:
  struct Queued {
    const float* samples;  // interleaved stereo
    std::uint32_t frames;
  };

  SdlEngine& engine_;
  std::deque<Queued> queue_;
  double position_ = 0.0;  // frames into the front buffer
  std::uint64_t played_ = 0;
  std::uint32_t rate_;
  float volume_ = 1.0f;
  bool running_ = false;
};

class SdlMasteringVoice final : public MasteringVoice {
 public:
  explicit SdlMasteringVoice(SdlEngine& engine) : engine_(engine) {}
  void destroyVoice() override;

 private:
  SdlEngine& engine_;
};

class SdlEngine final : public Engine {
 public:
  HRESULT createMasteringVoice(MasteringVoice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                               std::uint32_t flags, const wchar_t* deviceId, const void* effectChain,
                               std::uint32_t streamCategory) override;
  HRESULT createSourceVoice(SourceVoice** voice, const WaveFormat& format, std::uint32_t flags,
                            float maxFrequencyRatio, const void* callback, const void* sendList,
                            const void* effectChain) override;
  void release() override {
    closeDevice();
    delete this;
  }

  void closeDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    mastering_ = nullptr;
  }
  void removeVoice(SdlSourceVoice* voice) {
    std::lock_guard lock(mutex);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
  }
  void destroyMastering() {
    delete mastering_;
    closeDevice();
  }

  // Held by the device's callback while it mixes and by every voice call
  // that touches the queues.
  std::mutex mutex;

 private:
  static void callback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<SdlEngine*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    const auto frames = static_cast<std::uint32_t>(length) / (sizeof(float) * self->channels_);
    std::fill(out, out + frames * self->channels_, 0.0f);
    std::lock_guard lock(self->mutex);
    if (self->channels_ == 2) {
      for (SdlSourceVoice* voice : self->voices_) voice->mix(out, frames, self->rate_);
    } else {
      // A device that kept another channel count: mix in stereo, then spread.
      self->scratch_.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
      for (SdlSourceVoice* voice : self->voices_) voice->mix(self->scratch_.data(), frames, self->rate_);
      for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < self->channels_; ++c)
          out[i * self->channels_ + c] = self->scratch_[i * 2 + (c % 2)];
    }
  }

  SDL_AudioDeviceID device_ = 0;
  SdlMasteringVoice* mastering_ = nullptr;
  std::uint32_t rate_ = 0;
  std::uint32_t channels_ = 2;
  std::vector<SdlSourceVoice*> voices_;
  std::vector<float> scratch_;
};

HRESULT SdlEngine::createMasteringVoice(MasteringVoice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                                        std::uint32_t flags, const wchar_t* deviceId, const void* effectChain,
                                        std::uint32_t /*streamCategory*/) {
  if (voice == nullptr) return E_POINTER;
  *voice = nullptr;
  if (flags != 0 || deviceId != nullptr || effectChain != nullptr) return E_INVALIDARG;
  if (mastering_ != nullptr) return E_INVALIDCALL;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sampleRate == kDefaultSampleRate ? kDefaultDeviceRate : sampleRate);
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels == kDefaultChannels ? 2 : channels);
  want.samples = kDeviceFrames;
  want.callback = &SdlEngine::callback;
  want.userdata = this;
  int allowed = 0;
  if (sampleRate == kDefaultSampleRate) allowed |= SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
  if (channels == kDefaultChannels) allowed |= SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
  if (device == 0) return E_DEVICE_INVALIDATED;
  device_ = device;
  rate_ = static_cast<std::uint32_t>(have.freq);
  channels_ = std::max<std::uint32_t>(have.channels, 1);
  mastering_ = new SdlMasteringVoice(*this);
  SDL_PauseAudioDevice(device_, 0);
  *voice = mastering_;
  return S_OK;
}

HRESULT SdlEngine::createSourceVoice(SourceVoice** voice, const WaveFormat& format, std::uint32_t flags,
                                     float maxFrequencyRatio, const void* callback, const void* sendList,
                                     const void* effectChain) {
  if (voice == nullptr) return E_POINTER;
  *voice = nullptr;
  if (mastering_ == nullptr) return E_INVALIDCALL;
  const bool floatStereo = format.formatTag == 3 && format.channels == 2 && format.bitsPerSample == 32 &&
                           format.blockAlign == 8 && format.extraSize == 0;
  if (!floatStereo || format.samplesPerSec < kMinSampleRate || format.samplesPerSec > kMaxSampleRate || flags != 0 ||
      !(maxFrequencyRatio > 0.0f) || callback != nullptr || sendList != nullptr || effectChain != nullptr) {
    return E_INVALIDARG;
  }
  auto* created = new SdlSourceVoice(*this, format.samplesPerSec);
  {
    std::lock_guard lock(mutex);
    voices_.push_back(created);
  }
  *voice = created;
  return S_OK;
}

void SdlMasteringVoice::destroyVoice() { engine_.destroyMastering(); }

void SdlSourceVoice::destroyVoice() {
  engine_.removeVoice(this);
  delete this;
}

HRESULT SdlSourceVoice::start(std::uint32_t flags, std::uint32_t) {
  if (flags != 0) return E_INVALIDARG;
  std::lock_guard lock(engine_.mutex);
  running_ = true;
  return S_OK;
}

HRESULT SdlSourceVoice::stop(std::uint32_t flags, std::uint32_t) {
  if (flags != 0) return E_INVALIDARG;
  std::lock_guard lock(engine_.mutex);
  running_ = false;
  return S_OK;
}

HRESULT SdlSourceVoice::setVolume(float volume, std::uint32_t) {
  if (!std::isfinite(volume)) return E_INVALIDARG;
  std::lock_guard lock(engine_.mutex);
  volume_ = volume;
  return S_OK;
}

void SdlSourceVoice::getVolume(float* volume) {
  if (volume == nullptr) return;
  std::lock_guard lock(engine_.mutex);
  *volume = volume_;
}

HRESULT SdlSourceVoice::submitSourceBuffer(const SourceBuffer& buffer) {
  if (buffer.audioData == nullptr || buffer.audioBytes == 0 || buffer.audioBytes % 8 != 0 || buffer.flags != 0)
    return E_INVALIDARG;
  std::lock_guard lock(engine_.mutex);
  queue_.push_back({reinterpret_cast<const float*>(buffer.audioData), buffer.audioBytes / 8});
  return S_OK;
}

HRESULT SdlSourceVoice::flushSourceBuffers() {
  std::lock_guard lock(engine_.mutex);
  queue_.clear();
  position_ = 0.0;
  return S_OK;
}

void SdlSourceVoice::getState(VoiceState* state, std::uint32_t flags) {
  if (state == nullptr) return;
  std::lock_guard lock(engine_.mutex);
  state->buffersQueued = static_cast<std::uint32_t>(queue_.size());
  state->samplesPlayed = (flags & kVoiceNoSamplesPlayed) != 0 ? 0 : played_;
}

HRESULT SdlSourceVoice::setSourceSampleRate(std::uint32_t rate) {
  if (rate < kMinSampleRate || rate > kMaxSampleRate) return E_INVALIDARG;
  std::lock_guard lock(engine_.mutex);
  rate_ = rate;
  return S_OK;
}

void SdlSourceVoice::mix(float* out, std::uint32_t frames, std::uint32_t deviceRate) {
  if (!running_ || deviceRate == 0) return;
  const double step = static_cast<double>(rate_) / deviceRate;
  for (std::uint32_t i = 0; i < frames && !queue_.empty(); ++i) {
    const Queued& front = queue_.front();
    const auto index = static_cast<std::uint32_t>(position_);
    const auto fraction = static_cast<float>(position_ - index);
    // The next frame for interpolation may be the first of the next buffer.
    const float* next = index + 1 < front.frames ? front.samples + (index + 1) * 2
                        : queue_.size() > 1      ? queue_[1].samples
                                                 : front.samples + index * 2;
    const float* current = front.samples + index * 2;
    out[i * 2] += (current[0] + fraction * (next[0] - current[0])) * volume_;
    out[i * 2 + 1] += (current[1] + fraction * (next[1] - current[1])) * volume_;
    position_ += step;
    while (!queue_.empty() && position_ >= queue_.front().frames) {
      position_ -= queue_.front().frames;
      played_ += queue_.front().frames;
      queue_.pop_front();
    }
  }
}

HRESULT createEngine(Engine** engine, std::uint32_t flags) {
  if (engine == nullptr) return E_POINTER;
  *engine = nullptr;
  if (flags != 0) return E_INVALIDARG;
  *engine = new SdlEngine();
  return S_OK;
}

HRESULT createWithVersionInfo(Engine** engine, std::uint32_t flags, std::uint32_t, std::uint32_t) {
  return createEngine(engine, flags);
}

HRESULT create(Engine** engine, std::uint32_t flags, std::uint32_t) { return createEngine(engine, flags); }

std::mutex g_moduleMutex;
bool g_loaded = false;
const Module g_module{&createWithVersionInfo, &create};

}  // namespace

const Module* loadModule() {
  std::lock_guard lock(g_moduleMutex);
  if (!g_loaded) {
    if (!startAudioSubsystem()) {
      setLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    g_loaded = true;
  }
  return &g_module;
}

void unloadModule() {
  std::lock_guard lock(g_moduleMutex);
  if (g_loaded) stopAudioSubsystem();
  g_loaded = false;
}

}  // namespace Platform::Audio
