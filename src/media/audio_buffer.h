#pragma once
// Sound inside the system: 32-bit float samples, one plane per channel.
// A stereo buffer keeps channel 0 (left) in its second plane and channel 1
// (right) in its first; a mono buffer has only the first plane, which then
// serves as both channels.
#include <cstdint>
#include <memory>
#include <vector>

#include "system/buffer.h"

namespace Media {

// Interleaved samples, for output plugins and the player. The caller sets
// the format fields; AudioBuffer::convertTo sets the sample count and fills
// the bytes.
class RawAudioBuffer {
 public:
  System::AlignedBuffer bytes;
  std::uint32_t samples = 0;      // per channel
  std::uint32_t blockAlign = 0;   // bytes per sample frame
  std::uint32_t formatTag = 0;    // 1 PCM, 3 IEEE float
  std::uint32_t bitsPerSample = 0;
  std::uint32_t channels = 0;
};

// What a reader decoded: the bytes of one block and their format.
struct DecodedAudio {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;  // used bytes
  std::uint32_t formatTag = 0;
  std::uint32_t bitsPerSample = 0;
  std::uint32_t channels = 0;
};

class AudioBuffer {
 public:
  AudioBuffer() = default;
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;
  AudioBuffer(AudioBuffer&&) noexcept = default;
  AudioBuffer& operator=(AudioBuffer&&) noexcept = default;
  ~AudioBuffer() = default;

  // Sets both counts (channels 1 or 2); the contents are not cleared.
  void resize(std::uint32_t samples, std::uint32_t channels);
  void clear();
  // Zeroes samples start ... samples - 1.
  void clearFrom(std::uint32_t start);
  // Copies source samples [sourceStart, sourceEnd) to destinationIndex, as
  // many as fit; returns destinationIndex + the copied count. A mono source
  // feeds both channels.
  std::uint32_t copyFrom(std::uint32_t destinationIndex, const AudioBuffer& source, std::uint32_t sourceStart,
                         std::uint32_t sourceEnd);
  std::unique_ptr<AudioBuffer> clone() const;

  // Index 1 (and any index of a mono buffer) is the first plane; index 0 of
  // a stereo buffer the second.
  float* getChannel(std::uint32_t index);
  const float* getChannel(std::uint32_t index) const;

  // Writes interleaved samples in the raw buffer's format: 16-bit or float
  // stereo, or float mono (the sum of both channels). Anything else throws
  // "audio format not supported.".
  void convertTo(RawAudioBuffer& raw) const;
  // Float mono: the sum of both channels, one float per sample.
  void convertToMono(RawAudioBuffer& raw) const;

  // min(bands, 1024) smoothed levels of the banded spectrum, 0 ... 32767.
  std::vector<std::int16_t> getSpectrum(std::int32_t bands) const;
  // 1024 Fourier magnitudes of the last 2048-sample block, 0 ... 32767.
  std::vector<std::int16_t> getFourier() const;

  std::uint32_t getChannels() const { return channels; }
  std::uint32_t getSamples() const { return samples; }

 protected:
  System::AlignedBuffer first;   // channel 1, or the only plane
  System::AlignedBuffer second;  // channel 0 of a stereo buffer
  std::uint32_t channels = 0;
  std::uint32_t samples = 0;
};

// An audio buffer made from a block that an input reader decoded: 16- and
// 24-bit PCM become stereo, 32-bit float keeps its channel count. Other
// formats log a warning and give an empty stereo buffer.
class AudioBlockBuffer : public AudioBuffer {
 public:
  explicit AudioBlockBuffer(const DecodedAudio& block);
};

// Per video frame 128 (minimum, maximum) byte pairs of the sound, from which
// the timeline draws waveforms.
class WaveformBuffer {
 public:
  static constexpr std::uint32_t kBytesPerFrame = 256;
  static constexpr std::uint32_t kPairsPerFrame = 128;

  explicit WaveformBuffer(std::uint32_t frames = 0) { resize(frames); }
  // Room for that many frames; the contents are not cleared.
  void resize(std::uint32_t frames);
  std::uint32_t getFrames() const { return pairs / kPairsPerFrame; }
  // The frame's pairs from the sound, or zeros without sound; nothing for a
  // frame outside the buffer.
  void setFrame(const AudioBuffer* audio, std::int32_t frame);
  const std::uint8_t* getFrame(std::uint32_t frame) const { return bytes.data() + frame * kBytesPerFrame; }

  System::AlignedBuffer bytes;
  std::uint32_t pairs = 0;
};

}  // namespace Media
