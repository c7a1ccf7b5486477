#include "plugin/decode_buffer.h"

#include <cstring>

namespace Plugin {
namespace {

// Grows the block to a whole number of 32-byte units, then marks the exact
// size used, so vector loops may read to the end of the last unit.
void allocRounded(System::AlignedBuffer& buffer, std::uint32_t size) {
  buffer.allocMemory((size + 31u) & ~31u);
  buffer.allocMemory(size);
}

}  // namespace

void VideoDecodeBuffer::setFormat(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  Media::ImageBuffer::getBitmapInfoHeader(header, format, width, height);
  allocRounded(data, header.biSizeImage);
}

std::shared_ptr<Media::ImageBuffer> VideoDecodeBuffer::createImage(std::uint32_t format) const {
  // A negative height marks RGB rows stored top row first.
  const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
  auto image = Media::createImageBuffer(format, static_cast<std::uint32_t>(header.biWidth),
                                        static_cast<std::uint32_t>(height));
  image->convertFrom(header, data.data());
  return image;
}

std::uint32_t audioSecondBytes(std::uint32_t rate, std::uint32_t bits, std::uint32_t channels) {
  const std::uint64_t bytes = std::uint64_t{rate} * (bits / 8) * channels;
  return rate > kMaxSamplingRate || bytes > kMaxAudioSecondBytes ? 0 : static_cast<std::uint32_t>(bytes);
}

void AudioDecodeBuffer::setSecond(std::uint32_t tag, std::uint32_t rate, std::uint32_t bits,
                                  std::uint32_t channelCount) {
  formatTag = tag;
  samplingRate = rate;
  bitsPerSample = bits;
  channels = channelCount;
  allocRounded(data, audioSecondBytes(rate, bits, channelCount));
  if (data.size() > 0) std::memset(data.data(), 0, data.size());
}

std::shared_ptr<Media::AudioBlockBuffer> AudioDecodeBuffer::createBlock() const {
  const Media::DecodedAudio block{data.data(), data.size(), formatTag, bitsPerSample, channels};
  return std::make_shared<Media::AudioBlockBuffer>(block);
}

VideoDecodeBuffer& videoDecodeBuffer() {
  static VideoDecodeBuffer buffer;
  return buffer;
}

AudioDecodeBuffer& audioDecodeBuffer() {
  static AudioDecodeBuffer buffer;
  return buffer;
}

WriterBuffer& writerBuffer() {
  static WriterBuffer buffer;
  return buffer;
}

OutputAudioBuffer& outputAudioBuffer() {
  static OutputAudioBuffer buffer;
  return buffer;
}

}  // namespace Plugin
