#pragma once
// Small writers of the media files the readers take: RIFF AVI (legacy index
// with relative or absolute offsets, no index, OpenDML with extension
// RIFFs), WAV, BMP and TGA, built in memory as bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace PluginTest {

class Bytes {
 public:
  void u8(std::uint32_t v) { data.push_back(static_cast<char>(v)); }
  void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
  void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
  void u64(std::uint64_t v) { u32(static_cast<std::uint32_t>(v)), u32(static_cast<std::uint32_t>(v >> 32)); }
  void fourcc(const char* code) { data.append(code, 4); }
  void raw(const std::string& bytes) { data += bytes; }
  // A chunk header with its size patched by end(); returns its position.
  std::size_t begin(const char* code);
  std::size_t beginList(const char* kind, const char* type);
  void end(std::size_t at);
  void patch32(std::size_t at, std::uint32_t v);
  std::size_t size() const { return data.size(); }
  std::string data;
};

struct Chunk {
  std::string data;
  bool key = true;
};

struct AviStream {
  bool video = true;
  std::string handler;  // four characters, or empty for 0
  std::string format;   // the strf bytes
  std::uint32_t rate = 30;
  std::uint32_t scale = 1;
  std::uint32_t length = 0;  // 0: the chunk count
  std::uint32_t sampleSize = 0;
  std::vector<Chunk> chunks;
  // "db"/"dc" for video (chosen by the key flag when empty), "wb" for audio
  std::string suffix;
};

enum class AviIndex { Relative, Absolute, None, OpenDml };

struct AviOptions {
  AviIndex index = AviIndex::Relative;
  // OpenDML: chunks per stream in each RIFF
  std::size_t chunksPerRiff = 1000000;
  // OpenDML: how often the super index lists each standard index
  std::size_t superIndexRepeat = 1;
};

std::string buildAvi(const std::vector<AviStream>& streams, const AviOptions& options = {});

std::string bitmapHeader(std::int32_t width, std::int32_t height, std::uint16_t bits, const std::string& compression,
                         std::uint32_t imageSize = 0, const std::string& extra = {});
std::string waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint32_t avgBytes = 0, std::uint16_t blockAlign = 0, const std::string& extra = {});

// The same with the average-bytes and block-align fields left 0, as some
// writers leave them.
std::string waveFormatWithoutRates(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);

struct WavOptions {
  bool listBeforeData = false;
  bool dataBeforeFmt = false;
};
std::string buildWav(const std::string& format, const std::string& data, const WavOptions& options = {});

// 16-bit samples, interleaved.
std::string pcm16(const std::vector<std::int16_t>& samples);

// Rows given top row first as B, G, R(, A) bytes without padding.
std::string buildBmp(std::int32_t width, std::int32_t height, std::uint16_t bits, const std::vector<std::string>& rows,
                     bool topDown = false);
std::string buildTga(std::uint16_t width, std::uint16_t height, std::uint8_t bits, std::uint8_t descriptor,
                     const std::vector<std::string>& storedRows, std::uint8_t imageType = 2,
                     const std::string& id = {});

// A w × h picture in 24-bit RGB rows (top first) with a distinct value per
// pixel and frame.
std::vector<std::string> patternRows(std::int32_t width, std::int32_t height, std::int32_t frame, int bytesPerPixel);

}  // namespace PluginTest
