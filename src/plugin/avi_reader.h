#pragma once
// The built-in AVI reader: classic AVI with a legacy index and OpenDML AVI
// with super and standard indexes across extension RIFFs. The file's chunk
// structure is parsed once at open into an index of every frame and audio
// chunk; reads seek straight to their chunks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/decompressor.h"
#include "plugin/input_plugin.h"
#include "system/file.h"

namespace Plugin {

class AviFileInput : public InputFile {
 public:
  class FileParse;

  struct VideoEntry {
    std::uint64_t offset = 0;  // of the chunk data
    std::uint32_t size = 0;
    std::uint8_t notKey = 0;
  };
  struct AudioEntry {
    std::uint64_t position = 0;  // of the chunk's first byte within the stream
    std::uint64_t offset = 0;    // of the chunk data
    std::uint32_t size = 0;
  };

  ~AviFileInput() override;
  // False when neither stream can be used; never throws.
  bool open(const std::wstring& path);
  std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;
  std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block) override;

  // Tests only: the frames the last readVideo read and decoded, in order.
  const std::vector<std::int32_t>& lastDecodedFrames() const { return decodedFrames_; }

  System::File videoFile;
  System::File audioFile;
  std::uint64_t fileSize = 0;
  std::vector<VideoEntry> videoIndex;
  std::vector<AudioEntry> audioIndex;
  Media::VideoDecompressor videoDecoder;
  Media::AudioDecompressor audioDecoder;
  std::uint32_t handler = 0;
  std::int32_t lastDecodedFrame = -256;
  std::int32_t currentAudioChunk = 0;
  std::int32_t lastAudioBlock = -256;
  std::uint32_t audioBlockSize = 0;
  std::uint32_t audioRate = 0;
  std::uint32_t audioScale = 0;
  std::uint32_t audioHeaderLength = 0;
  std::uint64_t audioIndexLength = 0;

 private:
  bool prepareVideo();
  bool prepareAudio();
  void readVideoChunk(std::int32_t frame, System::AlignedBuffer& data, std::uint32_t minimum);
  std::vector<std::int32_t> decodedFrames_;
};

class AviFileReader : public InputPlugin {
 public:
  AviFileReader();
  std::shared_ptr<InputFile> createInputFile(const std::wstring& path, std::int32_t track) override;
};

// A sample count computed in double from header fields, kept to what a
// 64-bit count holds (damaged headers give absurd values).
std::int64_t toSampleCount(double value);

// Settles the audio output of a file whose decoder holds the stream's
// format: PCM and float (plain, or extensible with a sample size that
// passes through) are read as they are, other formats convert to 16-bit
// PCM. False (decoder closed) unless the result is 16- or 24-bit PCM or
// 32-bit float of a usable size.
bool prepareAudioFormat(Media::AudioDecompressor& decoder, InputFile& file);
// Whether audio blocks of the format tag and sample size are read as stored.
bool passesThrough(std::uint32_t tag, std::uint32_t bits);

}  // namespace Plugin
