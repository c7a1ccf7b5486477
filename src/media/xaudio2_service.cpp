#include "media/xaudio2_service.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "system/exception.h"
#include "system/log.h"

namespace Media {

namespace Audio = Platform::Audio;

namespace {

constexpr std::uint32_t kVersion = 0x0A000008;

// Loaded once per process; a failed load fails every later initialisation
// the same way.
struct ModuleState {
  std::mutex mutex;
  bool tried = false;
  const Audio::Module* module = nullptr;
  Platform::HRESULT failure = Platform::S_OK;
};

ModuleState& moduleState() {
  static ModuleState state;
  return state;
}

}  // namespace

void XAudio2Service::forgetModule() {
  ModuleState& state = moduleState();
  std::lock_guard lock(state.mutex);
  state.tried = false;
  state.module = nullptr;
  state.failure = Platform::S_OK;
}

XAudio2Service::~XAudio2Service() {
  try {
    stop();
    clearBuffer();
  } catch (const std::exception&) {
    // Shutting down: the voices go away below either way.
  }
  destroyVoices();
  if (engine != nullptr) engine->release();
  engine = nullptr;
}

void XAudio2Service::initialize() {
  constexpr const char* kPlace = "Media::XAudio2Service::initialize";
  Platform::HRESULT hr = Platform::S_OK;
  {
    ModuleState& state = moduleState();
    std::lock_guard lock(state.mutex);
    if (!state.tried) {
      state.tried = true;
      state.module = Audio::loadModule();
      if (state.module == nullptr) {
        state.failure = Platform::hresultFromWin32(Platform::getLastError());
      } else if (state.module->createWithVersionInfo == nullptr && state.module->create == nullptr) {
        state.module = nullptr;
        state.failure = Platform::hresultFromWin32(Platform::ERROR_PROC_NOT_FOUND);
      }
    }
    if (state.module == nullptr) {
      hr = state.failure;
    } else if (state.module->createWithVersionInfo != nullptr) {
      hr = state.module->createWithVersionInfo(&engine, 0, Audio::kDefaultProcessor, kVersion);
    } else {
      hr = state.module->create(&engine, 0, Audio::kDefaultProcessor);
    }
  }
  if (Platform::failed(hr)) {
    engine = nullptr;
    throw System::makeHresultException("XAudio2Create", kPlace, hr);
  }
}

void XAudio2Service::createPlayer(std::uint32_t rate) {
  constexpr const char* kPlace = "Media::XAudio2Service::createPlayer";
  try {
    if (engine == nullptr) initialize();
    if (sourceVoice != nullptr) {
      if (rate != sampleRate) {
        const Platform::HRESULT hr = sourceVoice->setSourceSampleRate(rate);
        System::checkHresult(hr, "sourceVoice->SetSourceSampleRate", kPlace);
        sampleRate = rate;
      }
      return;
    }
    if (masteringVoice != nullptr) {
      stop();
      clearBuffer();
      destroyVoices();
    }
    Platform::HRESULT hr = engine->createMasteringVoice(&masteringVoice, Audio::kDefaultChannels,
                                                        Audio::kDefaultSampleRate, 0, nullptr, nullptr,
                                                        Audio::kAudioCategoryGameEffects);
    System::checkHresult(hr, "xaudio2->CreateMasteringVoice", kPlace);
    Audio::WaveFormat format;
    format.formatTag = 3;
    format.channels = 2;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = rate * 8;
    format.blockAlign = 8;
    format.bitsPerSample = 32;
    format.extraSize = 0;
    hr = engine->createSourceVoice(&sourceVoice, format, 0, 2.0f, nullptr, nullptr, nullptr);
    System::checkHresult(hr, "xaudio2->CreateSourceVoice", kPlace);
    sampleRate = rate;
  } catch (const std::exception&) {
    System::Log::warn(kPlace, "audio player initialize failed.");
    releasePlayer();
  }
}

void XAudio2Service::releasePlayer() {
  stop();
  clearBuffer();
  destroyVoices();
}

void XAudio2Service::destroyVoices() {
  if (sourceVoice != nullptr) sourceVoice->destroyVoice();
  sourceVoice = nullptr;
  if (masteringVoice != nullptr) masteringVoice->destroyVoice();
  masteringVoice = nullptr;
}

void XAudio2Service::play() {
  if (sourceVoice == nullptr || playing_) return;
  playing_ = true;
  System::Log::info("Media::XAudio2Service::play", "start audio player");
  const Platform::HRESULT hr = sourceVoice->start(0, Audio::kCommitNow);
  System::checkHresult(hr, "sourceVoice->Start", "Media::XAudio2Service::play");
}

void XAudio2Service::stop() {
  if (sourceVoice == nullptr || !playing_) return;
  playing_ = false;
  System::Log::info("Media::XAudio2Service::stop", "stop audio player");
  const Platform::HRESULT hr = sourceVoice->stop(0, Audio::kCommitNow);
  System::checkHresult(hr, "sourceVoice->Stop", "Media::XAudio2Service::stop");
}

void XAudio2Service::setVolume(std::int32_t percent) {
  if (sourceVoice == nullptr) return;
  const float volume = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  const Platform::HRESULT hr = sourceVoice->setVolume(volume, Audio::kCommitNow);
  System::checkHresult(hr, "sourceVoice->SetVolume", "Media::XAudio2Service::setVolume");
}

System::AlignedBuffer& XAudio2Service::addSubmittedBuffer(std::unique_ptr<System::AlignedBuffer> buffer) {
  queuedBytes_ += static_cast<std::int32_t>(buffer->size());
  buffers_.push_back(std::move(buffer));
  return *buffers_.back();
}

void XAudio2Service::submitBuffer(std::unique_ptr<System::AlignedBuffer> buffer) {
  if (sourceVoice == nullptr || buffer == nullptr) return;
  releasePlayedBuffers();
  System::AlignedBuffer& kept = addSubmittedBuffer(std::move(buffer));
  Audio::SourceBuffer source;
  source.audioBytes = kept.size();
  source.audioData = kept.data();
  const Platform::HRESULT hr = sourceVoice->submitSourceBuffer(source);
  if (Platform::failed(hr)) {
    // The voice did not take it: keeping it would make the count of played
    // buffers free one that is still playing.
    queuedBytes_ -= static_cast<std::int32_t>(kept.size());
    buffers_.pop_back();
    throw System::makeHresultException("sourceVoice->SubmitSourceBuffer", "Media::XAudio2Service::submitBuffer", hr);
  }
}

void XAudio2Service::releasePlayedBuffers() {
  Audio::VoiceState state;
  if (sourceVoice != nullptr) sourceVoice->getState(&state, Audio::kVoiceNoSamplesPlayed);
  // Buffers play in submission order: those beyond the queued count at the
  // front are the finished ones.
  while (buffers_.size() > state.buffersQueued) {
    queuedBytes_ -= static_cast<std::int32_t>(buffers_.front()->size());
    buffers_.pop_front();
  }
}

void XAudio2Service::clearBuffer() {
  if (sourceVoice != nullptr) {
    const Platform::HRESULT hr = sourceVoice->flushSourceBuffers();
    System::checkHresult(hr, "sourceVoice->FlushSourceBuffers", "Media::XAudio2Service::clearBuffer");
  }
  buffers_.clear();
  queuedBytes_ = 0;
}

}  // namespace Media
