#include "media/audio_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "media/audio_vector.h"
#include "platform/os/error.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {

namespace {

// Bytes of a plane of n samples: whole groups of 8 floats, so vector loops
// may run past the last sample.
std::uint32_t planeCapacity(std::uint32_t samples, const char* place) {
  constexpr std::uint32_t kLimit = (std::numeric_limits<std::uint32_t>::max() - 31u) / 4u;
  if (samples > kLimit) throw System::makeWin32ErrorException(place, Platform::ERROR_OUTOFMEMORY);
  return (samples * 4u + 31u) & ~31u;
}

void allocPlane(System::AlignedBuffer& plane, std::uint32_t samples) {
  plane.allocMemory(planeCapacity(samples, "System::AlignedBuffer::allocMemory"));
  plane.allocMemory(samples * 4u);
}

float* floats(System::AlignedBuffer& plane) { return reinterpret_cast<float*>(plane.data()); }
const float* floats(const System::AlignedBuffer& plane) { return reinterpret_cast<const float*>(plane.data()); }

}  // namespace

void AudioBuffer::resize(std::uint32_t sampleCount, std::uint32_t channelCount) {
  const std::uint32_t count = std::clamp<std::uint32_t>(channelCount, 1, 2);
  allocPlane(first, sampleCount);
  if (count == 2) {
    allocPlane(second, sampleCount);
  } else {
    second = System::AlignedBuffer();
  }
  samples = sampleCount;
  channels = count;
}

void AudioBuffer::clear() { clearFrom(0); }

void AudioBuffer::clearFrom(std::uint32_t start) {
  if (start >= samples) return;
  const std::size_t bytes = static_cast<std::size_t>(samples - start) * sizeof(float);
  std::memset(floats(first) + start, 0, bytes);
  if (channels == 2) std::memset(floats(second) + start, 0, bytes);
}

std::uint32_t AudioBuffer::copyFrom(std::uint32_t destinationIndex, const AudioBuffer& source,
                                    std::uint32_t sourceStart, std::uint32_t sourceEnd) {
  // Only what both buffers hold: a destination index past the end or a
  // source range past the source's samples copies less, never out of bounds.
  sourceEnd = std::min(sourceEnd, source.samples);
  if (sourceStart >= sourceEnd || destinationIndex >= samples) return destinationIndex;
  const std::uint32_t count = std::min(samples - destinationIndex, sourceEnd - sourceStart);
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(float);
  std::memmove(getChannel(0) + destinationIndex, source.getChannel(0) + sourceStart, bytes);
  std::memmove(floats(first) + destinationIndex, floats(source.first) + sourceStart, bytes);
  return destinationIndex + count;
}

std::unique_ptr<AudioBuffer> AudioBuffer::clone() const {
  auto copy = std::make_unique<AudioBuffer>();
  copy->resize(samples, channels == 0 ? 1 : channels);
  copy->channels = channels;
  if (samples > 0) {
    std::memcpy(copy->first.data(), first.data(), static_cast<std::size_t>(samples) * sizeof(float));
    if (channels == 2)
      std::memcpy(copy->second.data(), second.data(), static_cast<std::size_t>(samples) * sizeof(float));
  }
  return copy;
}

float* AudioBuffer::getChannel(std::uint32_t index) {
  return (index == 1 || channels != 2) ? floats(first) : floats(second);
}

const float* AudioBuffer::getChannel(std::uint32_t index) const {
  return (index == 1 || channels != 2) ? floats(first) : floats(second);
}

void AudioBuffer::convertToMono(RawAudioBuffer& raw) const {
  raw.channels = 1;
  raw.formatTag = 3;
  raw.bitsPerSample = 32;
  raw.blockAlign = 4;
  convertTo(raw);
}

void AudioBuffer::convertTo(RawAudioBuffer& raw) const {
  constexpr const char* kPlace = "Media::AudioBuffer::convertTo";
  const std::uint32_t frameBytes = raw.channels * (raw.bitsPerSample / 8);
  const bool stereo16 = raw.channels == 2 && raw.formatTag == 1 && raw.bitsPerSample == 16;
  const bool stereoFloat = raw.channels == 2 && raw.formatTag == 3 && raw.bitsPerSample == 32;
  const bool monoFloat = raw.channels == 1 && raw.formatTag == 3 && raw.bitsPerSample == 32;
  // A block align smaller than one sample frame would make the writes
  // overlap the next frame and run past the block.
  if (!(stereo16 || stereoFloat || monoFloat) || raw.blockAlign < frameBytes) {
    throw System::makeFormattedException(kPlace, "audio format not supported.", L"format = %d, bit = %d, ch = %d",
                                         static_cast<int>(raw.formatTag), static_cast<int>(raw.bitsPerSample),
                                         static_cast<int>(raw.channels));
  }
  raw.samples = samples;
  const std::uint64_t groups = (static_cast<std::uint64_t>(samples) + 7u) & ~std::uint64_t{7};
  const std::uint64_t capacity = groups * raw.blockAlign;
  if (capacity > std::numeric_limits<std::uint32_t>::max() - 31u)
    throw System::makeWin32ErrorException("System::AlignedBuffer::allocMemory", Platform::ERROR_OUTOFMEMORY);
  raw.bytes.allocMemory(static_cast<std::uint32_t>(capacity));
  raw.bytes.allocMemory(samples * raw.blockAlign);
  if (samples == 0) return;
  std::uint8_t* out = raw.bytes.data();
  const float* left = getChannel(0);
  const float* right = getChannel(1);
  if (monoFloat) {
    AudioVector::sumToMono(left, right, out, samples, raw.blockAlign);
  } else if (stereoFloat) {
    AudioVector::interleaveFloat(left, right, out, samples, raw.blockAlign);
  } else {
    AudioVector::interleavePcm16(left, right, out, samples, raw.blockAlign);
  }
}

AudioBlockBuffer::AudioBlockBuffer(const DecodedAudio& block) {
  const std::uint32_t n = block.data == nullptr ? 0 : block.size;
  const std::uint8_t* in = block.data;
  const std::uint32_t tag = block.formatTag, bits = block.bitsPerSample, ch = block.channels;
  if (tag == 3 && bits == 32 && ch == 2) {
    resize(n / 8, 2);
    AudioVector::deinterleaveFloat(in, getChannel(0), getChannel(1), samples);
  } else if (tag == 3 && bits == 32 && ch == 1) {
    resize(n / 4, 1);
    if (samples > 0) std::memcpy(first.data(), in, static_cast<std::size_t>(samples) * 4);
  } else if (tag == 1 && bits == 16 && ch == 2) {
    resize(n / 4, 2);
    AudioVector::deinterleavePcm16(in, getChannel(0), getChannel(1), samples);
  } else if (tag == 1 && bits == 16 && ch == 1) {
    resize(n / 2, 2);
    AudioVector::monoPcm16(in, getChannel(0), getChannel(1), samples);
  } else if (tag == 1 && bits == 24 && (ch == 1 || ch == 2)) {
    resize(n / (3 * ch), 2);
    AudioVector::pcm24(in, ch, getChannel(0), getChannel(1), samples);
  } else {
    System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer", "can not convert audio data. format=%d bit=%d channel=%d",
                      static_cast<int>(tag), static_cast<int>(bits), static_cast<int>(ch));
    resize(0, 2);
  }
}

void WaveformBuffer::resize(std::uint32_t frames) {
  if (frames > std::numeric_limits<std::uint32_t>::max() / kBytesPerFrame)
    throw System::makeWin32ErrorException("System::AlignedBuffer::allocMemory", Platform::ERROR_OUTOFMEMORY);
  bytes.allocMemory(frames * kBytesPerFrame);
  pairs = frames * kPairsPerFrame;
}

void WaveformBuffer::setFrame(const AudioBuffer* audio, std::int32_t frame) {
  if (frame < 0 || static_cast<std::uint32_t>(frame) >= getFrames()) return;
  std::uint8_t* out = bytes.data() + static_cast<std::size_t>(frame) * kBytesPerFrame;
  if (audio == nullptr) {
    std::memset(out, 0, kBytesPerFrame);
    return;
  }
  const std::uint64_t n = audio->getSamples();
  const float* left = audio->getChannel(0);
  const float* right = audio->getChannel(1);
  const auto toByte = [](float value) -> std::uint8_t {
    const float scaled = (value + 1.0f) * 128.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
  };
  for (std::uint64_t s = 1; s <= kPairsPerFrame; ++s) {
    const auto begin = static_cast<std::uint32_t>(n * (s - 1) / kPairsPerFrame);
    const auto end = static_cast<std::uint32_t>(n * s / kPairsPerFrame);
    float low = 0.0f, high = 0.0f;
    AudioVector::minMax(left, right, begin, end, low, high);
    out[(s - 1) * 2] = toByte(low);
    out[(s - 1) * 2 + 1] = toByte(high);
  }
}

}  // namespace Media
