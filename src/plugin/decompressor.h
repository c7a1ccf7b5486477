#pragma once
// Bridges to the platform's decoders: compressed video frames through a
// video codec, compressed audio through a conversion stream to 16-bit PCM.
// Every call into codec code runs under the structured-exception guard, so
// a codec that faults becomes an ordinary error.
#include <cstdint>
#include <memory>

#include "media/image_buffer.h"
#include "platform/codec/codec.h"
#include "system/buffer.h"
#include "system/file.h"

namespace Media {

class VideoDecompressor {
 public:
  VideoDecompressor() = default;
  ~VideoDecompressor() { close(); }
  VideoDecompressor(const VideoDecompressor&) = delete;
  VideoDecompressor& operator=(const VideoDecompressor&) = delete;

  // Opens a codec for the handler code (else for the input's compression,
  // else any that takes the input) and chooses the first output it accepts
  // of YUY2, 32-bit RGB and 24-bit RGB.
  bool open(std::uint32_t handler);
  bool setOutputFormat(std::uint32_t compression, std::uint16_t bits);
  // The picture of one chunk lands in outputBuffer; an empty chunk keeps it.
  bool decode(const void* data, std::uint32_t size, bool notKey);
  void close();
  bool isOpen() const { return codec_ != nullptr; }

  // The stream's format as stored: a BITMAPINFOHEADER with any codec data.
  void setInputFormat(const void* format, std::uint32_t size);
  const BitmapInfoHeader& inputHeader() const;
  std::uint32_t inputFormatSize() const { return inputFormat_.size(); }

  BitmapInfoHeader outputHeader;
  System::AlignedBuffer outputBuffer;

 private:
  Platform::Codec::BitmapHeader* input();
  const Platform::Codec::BitmapHeader* codecOutput() const;

  System::DataBuffer inputFormat_;
  std::unique_ptr<Platform::Codec::VideoCodec> codec_;
  bool begun_ = false;
  bool begunEx_ = false;
};

class AudioDecompressor {
 public:
  AudioDecompressor() = default;
  ~AudioDecompressor() { close(); }
  AudioDecompressor(const AudioDecompressor&) = delete;
  AudioDecompressor& operator=(const AudioDecompressor&) = delete;

  // The stream's WAVEFORMATEX as stored; a shorter PCM form is completed.
  void setInputFormat(const void* format, std::uint32_t size);
  const Platform::Codec::WaveFormat& inputWaveFormat() const;
  bool hasInputFormat() const { return inputFormat_.size() > 0; }
  // The input's tag, or the tag its extensible form carries.
  std::uint16_t carriedFormatTag() const;
  // Sample frames in each block when the format fixes them, else 0.
  std::uint32_t samplesPerBlock() const;

  // Output 16-bit PCM with the input's channels and rate through the first
  // driver of the input's format tag that opens a stream.
  bool open();
  // Reads size bytes of the file straight into the free part of the input
  // buffer; more than fits throws "not enough source buffer.".
  void insertSourceData(System::File& file, std::uint32_t size);
  // Converts the whole blocks of the input; a partial block stays for the
  // next call.
  void decode();
  // Drops the buffered input and output, as after a seek; the next
  // conversion starts the stream anew.
  void discardSource();
  // Copies up to size pending decoded bytes; returns the count.
  std::uint32_t takeOutput(std::uint8_t* destination, std::uint32_t size);
  void close();
  bool isOpen() const { return header_.prepared; }

  Platform::Codec::WaveFormat outputFormat;
  std::uint32_t pending = 0;  // produced bytes not yet taken
  std::uint32_t sourceLength() const { return header_.sourceLength; }

  // Tests only: how often the process-wide driver table was built.
  static std::int32_t driverTableBuilds();

 private:
  System::DataBuffer inputFormat_;
  System::AlignedBuffer input_;
  System::AlignedBuffer output_;
  std::unique_ptr<Platform::Codec::AudioDriver> driver_;
  std::unique_ptr<Platform::Codec::AudioStream> stream_;
  Platform::Codec::StreamHeader header_;
  bool restart_ = false;
};

}  // namespace Media
