#pragma once
// The process-wide scratch buffers into which the readers decode: one for
// video (a bitmap header and its pixels) and one for audio (a wave format
// and one second of samples); and the two through which the writers hand
// their data on. Each has a mutex that a reader holds for a
// whole frame or block, so reads of every reader are serialised through
// them and only the finished image or block is allocated per read.
#include <cstdint>
#include <mutex>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "system/buffer.h"

namespace Plugin {

struct VideoDecodeBuffer {
  std::mutex mutex;
  Media::BitmapInfoHeader header;
  System::AlignedBuffer data;

  // The bitmap layout of an image format (RGB rows bottom-up, others
  // top-down, rows padded to 4 bytes); data is sized to its image size.
  void setFormat(std::uint32_t format, std::uint32_t width, std::uint32_t height);
  // A new image of the format and size, converted from data; RGB rows are
  // read top row first when the header's height is negative.
  std::shared_ptr<Media::ImageBuffer> createImage(std::uint32_t format) const;
};

struct AudioDecodeBuffer {
  std::mutex mutex;
  std::uint32_t formatTag = 0;
  std::uint32_t samplingRate = 0;
  std::uint32_t bitsPerSample = 0;
  std::uint32_t channels = 0;
  System::AlignedBuffer data;

  // Sets the format and makes data one second of silence.
  void setSecond(std::uint32_t tag, std::uint32_t rate, std::uint32_t bits, std::uint32_t channelCount);
  std::shared_ptr<Media::AudioBlockBuffer> createBlock() const;
};

// What the writers hand on: the DIB data of a frame written to a file or
// to an output module, and the sound handed to an output module.
struct WriterBuffer {
  std::mutex mutex;
  Media::BitmapInfoHeader header;
  System::AlignedBuffer data;
};
struct OutputAudioBuffer {
  std::mutex mutex;
  Media::RawAudioBuffer audio;
};

VideoDecodeBuffer& videoDecodeBuffer();
AudioDecodeBuffer& audioDecodeBuffer();
WriterBuffer& writerBuffer();
OutputAudioBuffer& outputAudioBuffer();

// One second of audio in bytes; 0 when the format is unusable: a sampling
// rate above kMaxSamplingRate or a second above kMaxAudioSecondBytes.
std::uint32_t audioSecondBytes(std::uint32_t rate, std::uint32_t bits, std::uint32_t channels);
// No sound the system plays comes near these (768 kHz with 8 channels of
// 32 bits is 24 MiB a second); a file claiming more is damaged.
constexpr std::uint32_t kMaxSamplingRate = 768000;
constexpr std::uint32_t kMaxAudioSecondBytes = 32u << 20;

}  // namespace Plugin
