#include "plugin/wave_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "plugin/avi_reader.h"
#include "plugin/decode_buffer.h"
#include "plugin/riff_file.h"
#include "system/exception.h"
#include "system/log.h"

namespace Plugin {

using Media::makeFourCC;
using Media::RiffFile;

namespace {

constexpr std::uint32_t kWave = makeFourCC('W', 'A', 'V', 'E');
constexpr std::uint32_t kFmt = makeFourCC('f', 'm', 't', ' ');
constexpr std::uint32_t kData = makeFourCC('d', 'a', 't', 'a');

}  // namespace

class WaveFileReader::WavFileInput::FileParse {
 public:
  explicit FileParse(WavFileInput& input) : input_(input) {}

  void open(const std::wstring& path) {
    constexpr const char* kPlace = "Plugin::WaveFileReader::WavFileInput::FileParse::open";
    System::File file;
    file.open(path, System::File::kRead);
    RiffFile riff(file);
    input_.fileSize = riff.fileSize();
    RiffFile::Chunk root, chunk;
    if (!riff.getRiffChunk(kWave, root)) throw System::makeException(kPlace, "WAVE chunk not found.");
    if (!riff.findChunk(kFmt, chunk, root)) throw System::makeException(kPlace, "fmt chunk not found.");
    // The 16-byte PCM form is the shortest format there is.
    if (chunk.size > 65535 || chunk.size < 16) {
      System::Log::info(kPlace, "invalid wav fmt size.");
      return;
    }
    std::vector<std::uint8_t> format(static_cast<std::size_t>(chunk.size));
    riff.read(chunk.start, format.data(), static_cast<std::uint32_t>(format.size()));
    input_.audioDecoder.setInputFormat(format.data(), static_cast<std::uint32_t>(format.size()));
    root.rewind();
    if (!riff.findChunk(kData, chunk, root)) throw System::makeException(kPlace, "data chunk not found.");
    input_.dataOffset = chunk.start;
    input_.dataSize = chunk.size;
    const Platform::Codec::WaveFormat& wave = input_.audioDecoder.inputWaveFormat();
    input_.bitsPerSample = wave.wBitsPerSample;
    input_.samplingRate = static_cast<std::int32_t>(wave.nSamplesPerSec);
    input_.channels = wave.nChannels;
    input_.blockSize = Platform::Codec::blockBytes(wave);
    // A rate past 32 bits is no rate: such a file is refused below.
    const auto rate = [](std::uint64_t perSecond) {
      return perSecond > UINT32_MAX ? 0 : static_cast<std::uint32_t>(perSecond);
    };
    input_.bytesPerSecond =
        wave.nAvgBytesPerSec != 0
            ? wave.nAvgBytesPerSec
            : rate(std::uint64_t{wave.nChannels} * wave.wBitsPerSample / 8u * wave.nSamplesPerSec);
    // Where every block holds the same number of samples, their rate and
    // count follow from the blocks, whatever the average-bytes field claims.
    const std::uint32_t perBlock = input_.audioDecoder.samplesPerBlock();
    if (perBlock != 0) {
      const std::uint64_t perSecond =
          (std::uint64_t{input_.blockSize} * wave.nSamplesPerSec + perBlock - 1) / perBlock;
      input_.bytesPerSecond = rate(perSecond);
    }
    if (input_.blockSize == 0 || input_.bytesPerSecond == 0) return;
    if (perBlock != 0) {
      input_.audioSampleCount = static_cast<std::int64_t>(input_.dataSize / input_.blockSize * perBlock);
    } else if (input_.bytesPerSecond == static_cast<std::uint64_t>(input_.blockSize) * wave.nSamplesPerSec) {
      input_.audioSampleCount = static_cast<std::int64_t>(input_.dataSize / input_.blockSize);
    } else {
      input_.audioSampleCount =
          toSampleCount(static_cast<double>(input_.dataSize) * wave.nSamplesPerSec / input_.bytesPerSecond);
    }
    input_.flags |= kAudio;
  }

 private:
  WavFileInput& input_;
};

WaveFileReader::WavFileInput::~WavFileInput() { audioDecoder.close(); }

bool WaveFileReader::WavFileInput::open(const std::wstring& path) {
  try {
    FileParse(*this).open(path);
    if ((flags & kAudio) != 0 && (audioSampleCount <= 0 || !prepareAudioFormat(audioDecoder, *this))) {
      flags &= ~kAudio;
    }
    if ((flags & kAudio) == 0) return false;
    file.open(path, System::File::kRead);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<Media::AudioBlockBuffer> WaveFileReader::WavFileInput::readAudio(std::int32_t block) {
  if (!file.isOpen()) return nullptr;
  AudioDecodeBuffer& shared = audioDecodeBuffer();
  std::lock_guard lock(shared.mutex);
  shared.setSecond(static_cast<std::uint32_t>(audioFormatTag), static_cast<std::uint32_t>(samplingRate),
                   static_cast<std::uint32_t>(bitsPerSample), static_cast<std::uint32_t>(channels));
  std::uint8_t* out = shared.data.data();
  const std::uint32_t total = shared.data.size();
  const std::uint64_t start = block <= 0 ? 0 : std::uint64_t{bytesPerSecond} * static_cast<std::uint64_t>(block);
  if (!audioDecoder.isOpen()) {
    const std::uint64_t end = std::min(start + total, dataSize);
    if (end > start) {
      Media::readFileRange(file, fileSize, dataOffset + start, out, static_cast<std::uint32_t>(end - start));
    }
    return shared.createBlock();
  }
  std::uint32_t written = 0;
  std::uint64_t position = 0;
  if (block == lastBlock + 1) {
    position = nextSourcePosition;
    written += audioDecoder.takeOutput(out, total);
  } else {
    // Conversion can only start on a whole block.
    position = start - start % blockSize;
    audioDecoder.discardSource();
  }
  lastBlock = -256;
  // At least a whole block a step, so that a stream claiming a few bytes a
  // second still moves on.
  const std::uint64_t step = std::max(bytesPerSecond, blockSize);
  while (written < total) {
    const std::uint64_t end = std::min<std::uint64_t>(position + step, dataSize);
    if (end <= position) break;
    Media::checkFileRange(fileSize, dataOffset + position, end - position);
    file.seek(static_cast<std::int64_t>(dataOffset + position));
    audioDecoder.insertSourceData(file, static_cast<std::uint32_t>(end - position));
    position = end;
    nextSourcePosition = end;
    audioDecoder.decode();
    written += audioDecoder.takeOutput(out + written, total - written);
  }
  lastBlock = block;
  return shared.createBlock();
}

WaveFileReader::WaveFileReader()
    : InputPlugin(L"Wave File Reader", makeFileFilter({L"WavFile (*.wav)", L"*.wav"}), L"", kReadsAudio) {}

std::shared_ptr<InputFile> WaveFileReader::createInputFile(const std::wstring& path, std::int32_t) {
  auto file = std::make_shared<WavFileInput>();
  if (!file->open(path)) return nullptr;
  return file;
}

}  // namespace Plugin
