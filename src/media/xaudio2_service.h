#pragma once
// The preview's sound: one float stereo source voice fed with interleaved
// blocks by the movie player. The sound module is loaded on first use; a
// machine without it plays silently.
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/audio/audio.h"
#include "system/buffer.h"
#include "system/service.h"

namespace Media {

class XAudio2Service : public System::Service<XAudio2Service> {
 public:
  XAudio2Service() = default;
  ~XAudio2Service();
  XAudio2Service(const XAudio2Service&) = delete;
  XAudio2Service& operator=(const XAudio2Service&) = delete;

  // Makes sure the engine and voices exist for that rate; an existing voice
  // only changes its rate and keeps what is queued. Never throws: failures
  // are logged and leave the service without voices.
  void createPlayer(std::uint32_t sampleRate);
  void releasePlayer();
  void play();
  void stop();
  // Percent, clamped to 0 ... 100.
  void setVolume(std::int32_t percent);
  // Queues one block of interleaved float stereo; the service keeps the
  // memory until the voice has played it.
  void submitBuffer(std::unique_ptr<System::AlignedBuffer> buffer);
  // Frees the buffers the voice has finished.
  void releasePlayedBuffers();
  // Discards everything queued. Call stop first.
  void clearBuffer();

  std::size_t getBufferCount() const { return buffers_.size(); }
  std::int32_t getQueuedBytes() const { return queuedBytes_; }
  bool isPlaying() const { return playing_; }

  // Tests: the next initialisation loads the module again.
  static void forgetModule();

  Platform::Audio::Engine* engine = nullptr;
  Platform::Audio::MasteringVoice* masteringVoice = nullptr;
  Platform::Audio::SourceVoice* sourceVoice = nullptr;
  std::uint32_t sampleRate = 0;

 private:
  void initialize();
  System::AlignedBuffer& addSubmittedBuffer(std::unique_ptr<System::AlignedBuffer> buffer);
  void destroyVoices();

  std::deque<std::unique_ptr<System::AlignedBuffer>> buffers_;
  std::int32_t queuedBytes_ = 0;
  bool playing_ = false;
};

}  // namespace Media
