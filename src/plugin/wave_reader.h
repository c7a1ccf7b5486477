#pragma once
// The built-in reader of RIFF WAVE files: PCM (16 or 24 bits), IEEE float
// (32 bits) and compressed formats through a conversion to 16-bit PCM.
// Its files deliver audio only, in one-second blocks.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/decompressor.h"
#include "plugin/input_plugin.h"
#include "system/file.h"

namespace Plugin {

class WaveFileReader : public InputPlugin {
 public:
  class WavFileInput : public InputFile {
   public:
    class FileParse;

    ~WavFileInput() override;
    // False unless the file ends up with usable audio; never throws.
    bool open(const std::wstring& path);
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block) override;

    System::File file;
    Media::AudioDecompressor audioDecoder;
    std::uint64_t fileSize = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
    std::uint32_t blockSize = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint64_t nextSourcePosition = 0;
    std::int32_t lastBlock = -256;
  };

  WaveFileReader();
  std::shared_ptr<InputFile> createInputFile(const std::wstring& path, std::int32_t track) override;
};

}  // namespace Plugin
