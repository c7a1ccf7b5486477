#pragma once
// The bitmap and wave format headers that codecs, readers and plugin modules
// exchange, with the layouts of the files that carry them.
#include <cstdint>
#include <cstring>

namespace Platform::Codec {

// The 40-byte header of a device-independent bitmap.
struct BitmapHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapHeader) == 40);

#pragma pack(push, 2)
// The 18-byte wave format header; extra format bytes follow it in memory.
struct WaveFormat {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
  std::uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The tag of the format an extensible wave format carries: its sub-format
// GUID is the tag followed by the common base GUID. Other formats give their
// own tag; an extensible format too short to hold its GUID, or with another
// base, gives 0. size counts the header and the extra bytes that follow it.
inline std::uint16_t carriedFormatTag(const WaveFormat& format, std::uint32_t size) {
  if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE) return format.wFormatTag;
  // cbSize 22: valid bits (2), channel mask (4), then the 16-byte GUID.
  constexpr std::uint32_t kGuidAt = sizeof(WaveFormat) + 6;
  if (format.cbSize < 22 || size < kGuidAt + 16) return 0;
  static constexpr std::uint8_t kBase[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  const auto* guid = reinterpret_cast<const std::uint8_t*>(&format) + kGuidAt;
  if (std::memcmp(guid + 2, kBase, sizeof(kBase)) != 0) return 0;
  return static_cast<std::uint16_t>(guid[0] | guid[1] << 8);
}

constexpr std::uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr std::uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr std::uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr std::uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;

// Sample frames in each nBlockAlign block, for the formats whose blocks all
// hold the same number; 0 for the others (only the average rate tells).
// The 4-bit ADPCM blocks are counted from their size as decoders do: a
// header per channel, then two samples a byte.
inline std::uint32_t samplesPerBlock(const WaveFormat& format, std::uint32_t size) {
  const std::uint32_t block = format.nBlockAlign, channels = format.nChannels;
  const auto adpcm = [&](std::uint32_t headerBytes, std::uint32_t headerSamples) -> std::uint32_t {
    if (format.wBitsPerSample != 4 || channels == 0 || block <= headerBytes * channels) return 0;
    return (block - headerBytes * channels) * 2 / channels + headerSamples;
  };
  switch (carriedFormatTag(format, size)) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      return 1;
    case WAVE_FORMAT_ADPCM:
      return adpcm(7, 2);
    case WAVE_FORMAT_IMA_ADPCM:
      return adpcm(4, 1);
    default:
      return 0;
  }
}

// Bytes of one sample frame: the block align, or when the header leaves it
// 0, the bytes of one sample of every channel (computed in 32 bits: both
// 16-bit fields at their largest overflow an int).
inline std::uint32_t blockBytes(const WaveFormat& format) {
  if (format.nBlockAlign != 0) return format.nBlockAlign;
  return std::uint32_t{format.nChannels} * format.wBitsPerSample / 8u;
}

constexpr std::uint32_t makeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}
}  // namespace Platform::Codec
