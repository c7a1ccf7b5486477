#pragma once
// Sound output in the shape the playback service expects of it: an engine
// that is created through a module loaded on first use, one mastering voice
// on the default output device, and source voices that play queued buffers
// of interleaved samples in submission order without copying them. Built
// on SDL's audio subsystem; float stereo is the one format it plays.
#include <cstdint>

#include "platform/os/error.h"

namespace Platform::Audio {

struct WaveFormat {
  std::uint16_t formatTag = 0;  // 3: IEEE float
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};

// One queued buffer. The voice reads audioData until the buffer is played
// or flushed; its owner keeps the memory alive until then.
struct SourceBuffer {
  std::uint32_t flags = 0;
  std::uint32_t audioBytes = 0;
  const std::uint8_t* audioData = nullptr;
};

struct VoiceState {
  std::uint32_t buffersQueued = 0;  // including the one playing
  std::uint64_t samplesPlayed = 0;  // not filled with kVoiceNoSamplesPlayed
};

constexpr std::uint32_t kVoiceNoSamplesPlayed = 0x100;
constexpr std::uint32_t kCommitNow = 0;
constexpr std::uint32_t kDefaultChannels = 0;
constexpr std::uint32_t kDefaultSampleRate = 0;
constexpr std::uint32_t kDefaultProcessor = 1;
constexpr std::uint32_t kAudioCategoryGameEffects = 6;

constexpr HRESULT E_INVALIDCALL = static_cast<HRESULT>(0x88960001u);
constexpr HRESULT E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88960004u);

class Voice {
 public:
  virtual ~Voice() = default;
  // Ends the voice; the object is gone afterwards.
  virtual void destroyVoice() = 0;
};

class MasteringVoice : public Voice {};

class SourceVoice : public Voice {
 public:
  virtual HRESULT start(std::uint32_t flags, std::uint32_t operationSet) = 0;
  virtual HRESULT stop(std::uint32_t flags, std::uint32_t operationSet) = 0;
  virtual HRESULT setVolume(float volume, std::uint32_t operationSet) = 0;
  virtual void getVolume(float* volume) = 0;
  virtual HRESULT submitSourceBuffer(const SourceBuffer& buffer) = 0;
  // Drops every queued buffer; once it returns the voice reads none of them.
  virtual HRESULT flushSourceBuffers() = 0;
  virtual void getState(VoiceState* state, std::uint32_t flags) = 0;
  virtual HRESULT setSourceSampleRate(std::uint32_t rate) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Opens the default output device. deviceId must be null.
  virtual HRESULT createMasteringVoice(MasteringVoice** voice, std::uint32_t channels, std::uint32_t sampleRate,
                                       std::uint32_t flags, const wchar_t* deviceId, const void* effectChain,
                                       std::uint32_t streamCategory) = 0;
  // Float stereo only; needs a mastering voice.
  virtual HRESULT createSourceVoice(SourceVoice** voice, const WaveFormat& format, std::uint32_t flags,
                                    float maxFrequencyRatio, const void* callback, const void* sendList,
                                    const void* effectChain) = 0;
  virtual void release() = 0;
};

// The module's entry points.
using CreateWithVersionInfo = HRESULT (*)(Engine** engine, std::uint32_t flags, std::uint32_t processor,
                                          std::uint32_t ntddiVersion);
using Create = HRESULT (*)(Engine** engine, std::uint32_t flags, std::uint32_t processor);

struct Module {
  CreateWithVersionInfo createWithVersionInfo = nullptr;
  Create create = nullptr;
};

// Starts the audio subsystem; null with the thread's last error set to
// ERROR_MOD_NOT_FOUND when it cannot start (no driver).
const Module* loadModule();
// Shuts the subsystem down again, so that the next load starts anew. Every
// engine must be released first. For tests.
void unloadModule();

}  // namespace Platform::Audio
