#include "plugin/avi_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "platform/os/error.h"
#include "plugin/decode_buffer.h"
#include "plugin/riff_file.h"
#include "system/exception.h"
#include "system/log.h"

namespace Plugin {

namespace Codec = Platform::Codec;
using Media::makeFourCC;
using Media::RiffFile;

namespace {

constexpr std::uint32_t kAvi = makeFourCC('A', 'V', 'I', ' ');
constexpr std::uint32_t kHdrl = makeFourCC('h', 'd', 'r', 'l');
constexpr std::uint32_t kOdml = makeFourCC('o', 'd', 'm', 'l');
constexpr std::uint32_t kStrl = makeFourCC('s', 't', 'r', 'l');
constexpr std::uint32_t kStrh = makeFourCC('s', 't', 'r', 'h');
constexpr std::uint32_t kStrf = makeFourCC('s', 't', 'r', 'f');
constexpr std::uint32_t kIndx = makeFourCC('i', 'n', 'd', 'x');
constexpr std::uint32_t kMovi = makeFourCC('m', 'o', 'v', 'i');
constexpr std::uint32_t kIdx1 = makeFourCC('i', 'd', 'x', '1');
constexpr std::uint32_t kVids = makeFourCC('v', 'i', 'd', 's');
constexpr std::uint32_t kAuds = makeFourCC('a', 'u', 'd', 's');
constexpr std::uint32_t kYuy2 = makeFourCC('Y', 'U', 'Y', '2');
constexpr std::uint32_t kPa64 = makeFourCC('P', 'A', '6', '4');
constexpr std::uint32_t kHf64 = makeFourCC('H', 'F', '6', '4');

constexpr std::uint32_t kMaxFormatSize = 65536;
constexpr std::int32_t kMaxSide = 16384;
// Index entries read from the file at a time.
constexpr std::uint32_t kIndexBatch = 4096;

#pragma pack(push, 1)
struct StreamHeader {
  std::uint32_t fccType;
  std::uint32_t fccHandler;
  std::uint32_t flags;
  std::uint16_t priority;
  std::uint16_t language;
  std::uint32_t initialFrames;
  std::uint32_t scale;
  std::uint32_t rate;
  std::uint32_t start;
  std::uint32_t length;
  std::uint32_t suggestedBufferSize;
  std::uint32_t quality;
  std::uint32_t sampleSize;
  std::int16_t frame[4];
};
struct IndexHeader {
  std::uint16_t longsPerEntry;
  std::uint8_t subType;
  std::uint8_t type;
  std::uint32_t entriesInUse;
  std::uint32_t chunkId;
  std::uint32_t reserved[3];
};
struct SuperIndexEntry {
  std::uint64_t offset;
  std::uint32_t size;
  std::uint32_t duration;
};
struct StandardIndexHeader {
  std::uint16_t longsPerEntry;
  std::uint8_t subType;
  std::uint8_t type;
  std::uint32_t entriesInUse;
  std::uint32_t chunkId;
  std::uint64_t baseOffset;
  std::uint32_t reserved;
};
struct StandardIndexEntry {
  std::uint32_t offset;
  std::uint32_t size;
};
struct OldIndexEntry {
  std::uint32_t chunkId;
  std::uint32_t flags;
  std::uint32_t offset;
  std::uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(StreamHeader) == 56 && sizeof(IndexHeader) == 24 && sizeof(StandardIndexHeader) == 24);

std::uint64_t dibImageSize(std::int32_t width, std::int32_t height, std::uint32_t bits) {
  const std::uint64_t row = (static_cast<std::uint64_t>(width) * (bits / 8) + 3) & ~std::uint64_t{3};
  return row * static_cast<std::uint64_t>(height);
}

// Streams name their chunks by two decimal digits: "00", "01", ... "99".
constexpr std::int32_t kMostStreams = 100;

std::uint16_t streamName(std::int32_t n) {
  return static_cast<std::uint16_t>(('0' + n / 10) | ('0' + n % 10) << 8);
}

std::uint32_t chunkCode(std::uint16_t name, char a, char b) {
  return name | static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 24;
}

}  // namespace

bool passesThrough(std::uint32_t tag, std::uint32_t bits) {
  return (tag == Codec::WAVE_FORMAT_PCM && (bits == 16 || bits == 24)) ||
         (tag == Codec::WAVE_FORMAT_IEEE_FLOAT && bits == 32);
}

std::int64_t toSampleCount(double value) {
  constexpr double kMost = 4611686018427387904.0;  // 2^62
  if (!(value > 0)) return 0;
  return value >= kMost ? static_cast<std::int64_t>(kMost) : static_cast<std::int64_t>(std::trunc(value));
}

// ---- Parsing --------------------------------------------------------------------

class AviFileInput::FileParse {
 public:
  explicit FileParse(AviFileInput& input) : input_(input) {}
  void open(const std::wstring& path);

 private:
  void readStream(std::int32_t n);
  void getVideoStreamHeader(const StreamHeader& header);
  void getAudioStreamHeader(const StreamHeader& header);
  void readSuperIndex(bool video);
  void readStandardIndexes();
  void readOldIndex(const RiffFile::Chunk& idx1);
  void walkMovi();
  void addAudio(std::uint64_t offset, std::uint32_t size);

  AviFileInput& input_;
  System::File file_;
  std::unique_ptr<RiffFile> riffFile_;
  RiffFile::Chunk riff_, hdrl_, strl_, movi_, chunk_;
  std::vector<std::uint64_t> indexOffsets_;
  std::uint16_t videoName_ = 0xFFFF;
  std::uint16_t audioName_ = 0xFFFF;
  std::uint64_t videoHint_ = 0;
  std::uint64_t audioHint_ = 0;
  std::uint64_t audioTotal_ = 0;
  bool odml_ = false;
};

void AviFileInput::FileParse::open(const std::wstring& path) {
  file_.open(path, System::File::kRead);
  riffFile_ = std::make_unique<RiffFile>(file_);
  RiffFile& riff = *riffFile_;
  input_.fileSize = riff.fileSize();
  constexpr const char* kPlace = "Plugin::AviFileInput::FileParse::open";
  if (!riff.getRiffChunk(kAvi, riff_)) throw System::makeException(kPlace, "AVI chunk not found.");
  if (!riff.findChunk(kHdrl, hdrl_, riff_)) throw System::makeException(kPlace, "hdrl chunk not found.");
  RiffFile::Chunk odml;
  odml_ = riff.findChunk(kOdml, odml, hdrl_);
  hdrl_.rewind();
  // A stream past the hundredth has no chunk name of its own.
  for (std::int32_t n = 0; n < kMostStreams && riff.findChunk(kStrl, strl_, hdrl_); ++n) readStream(n);

  if (!indexOffsets_.empty()) {
    readStandardIndexes();
  } else {
    riff_.rewind();
    if (!riff.findChunk(kMovi, movi_, riff_)) throw System::makeException(kPlace, "movi chunk not found.");
    riff_.rewind();
    RiffFile::Chunk idx1;
    if (riff.findChunk(kIdx1, idx1, riff_)) {
      readOldIndex(idx1);
    } else {
      walkMovi();
    }
  }
  if (audioTotal_ != 0 && input_.audioBlockSize != 0) input_.audioIndexLength = audioTotal_ / input_.audioBlockSize;

  if ((input_.flags & kVideo) != 0 && input_.videoIndex.size() < static_cast<std::size_t>(input_.frameCount)) {
    System::Log::info(kPlace, "invalid video frame num info.");
    input_.frameCount = static_cast<std::int32_t>(input_.videoIndex.size());
  }
  if ((input_.flags & kAudio) != 0 && input_.audioIndexLength < input_.audioHeaderLength) {
    System::Log::info(kPlace, "invalid audio sample num info.");
    input_.audioHeaderLength = static_cast<std::uint32_t>(input_.audioIndexLength);
  }
}

void AviFileInput::FileParse::readStream(std::int32_t n) {
  RiffFile::Chunk strh;
  if (!riffFile_->findChunk(kStrh, strh, strl_) || strh.size < sizeof(StreamHeader)) return;
  StreamHeader header;
  riffFile_->read(strh.start, &header, sizeof(header));
  if (RiffFile::equalCode(header.fccType, kVids)) {
    videoName_ = streamName(n);
    getVideoStreamHeader(header);
    if (odml_ && (input_.flags & kVideo) != 0) readSuperIndex(true);
  } else if (RiffFile::equalCode(header.fccType, kAuds)) {
    audioName_ = streamName(n);
    getAudioStreamHeader(header);
    if (odml_ && (input_.flags & kAudio) != 0) readSuperIndex(false);
  }
}

void AviFileInput::FileParse::getVideoStreamHeader(const StreamHeader& header) {
  RiffFile::Chunk strf;
  if (!riffFile_->findChunk(kStrf, strf, strl_)) return;
  if (strf.size >= kMaxFormatSize || strf.size < sizeof(Media::BitmapInfoHeader)) {
    System::Log::info("Plugin::AviFileInput::FileParse::getVideoStreamHeader", "invalid stream format size.");
    return;
  }
  std::vector<std::uint8_t> format(static_cast<std::size_t>(strf.size));
  riffFile_->read(strf.start, format.data(), static_cast<std::uint32_t>(format.size()));
  input_.videoDecoder.setInputFormat(format.data(), static_cast<std::uint32_t>(format.size()));
  const Media::BitmapInfoHeader& bitmap = input_.videoDecoder.inputHeader();
  input_.width = bitmap.biWidth;
  input_.height = bitmap.biHeight;
  input_.rate = header.rate;
  input_.scale = header.scale;
  input_.frameCount = static_cast<std::int32_t>(std::min<std::uint32_t>(header.length, 0x7FFFFFFF));
  input_.handler = header.fccHandler;
  if (input_.handler == 0) input_.handler = RiffFile::equalCode(bitmap.biCompression, 0) ? 0 : bitmap.biCompression;
  input_.flags |= kVideo;
}

void AviFileInput::FileParse::getAudioStreamHeader(const StreamHeader& header) {
  RiffFile::Chunk strf;
  if (!riffFile_->findChunk(kStrf, strf, strl_)) return;
  // The 16-byte PCM form is the shortest format there is.
  if (strf.size >= kMaxFormatSize || strf.size < 16) {
    System::Log::info("Plugin::AviFileInput::FileParse::getAudioStreamHeader", "invalid stream format size.");
    return;
  }
  std::vector<std::uint8_t> format(static_cast<std::size_t>(strf.size));
  riffFile_->read(strf.start, format.data(), static_cast<std::uint32_t>(format.size()));
  input_.audioDecoder.setInputFormat(format.data(), static_cast<std::uint32_t>(format.size()));
  if (header.sampleSize == 0) return;
  const Codec::WaveFormat& wave = input_.audioDecoder.inputWaveFormat();
  input_.bitsPerSample = wave.wBitsPerSample;
  input_.samplingRate = static_cast<std::int32_t>(wave.nSamplesPerSec);
  input_.channels = wave.nChannels;
  if (header.rate == 0 || header.scale == 0) return;
  if (header.rate == static_cast<std::uint64_t>(header.scale) * wave.nSamplesPerSec) {
    input_.audioSampleCount = header.length;
  } else {
    input_.audioSampleCount =
        toSampleCount(static_cast<double>(header.length) / header.rate * header.scale * wave.nSamplesPerSec);
  }
  input_.audioRate = header.rate;
  input_.audioScale = header.scale;
  input_.audioHeaderLength = header.length;
  input_.audioBlockSize = Platform::Codec::blockBytes(wave);
  if (input_.audioBlockSize == 0) return;
  input_.flags |= kAudio;
}

void AviFileInput::FileParse::readSuperIndex(bool video) {
  RiffFile::Chunk indx;
  if (!riffFile_->findChunk(kIndx, indx, strl_) || indx.size < sizeof(IndexHeader)) return;
  IndexHeader header;
  riffFile_->read(indx.start, &header, sizeof(header));
  const std::uint64_t room = (indx.size - sizeof(IndexHeader)) / sizeof(SuperIndexEntry);
  const std::uint64_t count = std::min<std::uint64_t>(header.entriesInUse, room);
  std::uint64_t& hint = video ? videoHint_ : audioHint_;
  for (std::uint64_t i = 0; i < count; ++i) {
    SuperIndexEntry entry;
    riffFile_->read(indx.start + sizeof(IndexHeader) + i * sizeof(SuperIndexEntry), &entry, sizeof(entry));
    indexOffsets_.push_back(entry.offset);
    if (entry.size > sizeof(StandardIndexHeader)) hint += (entry.size - sizeof(StandardIndexHeader)) / 8;
  }
}

void AviFileInput::FileParse::readStandardIndexes() {
  // Every entry takes 8 bytes of the file, so all the indexes together hold
  // no more than the file has room for, however often a super index lists
  // one of them; entries beyond that are refused.
  std::uint64_t room = input_.fileSize / sizeof(StandardIndexEntry);
  input_.videoIndex.reserve(static_cast<std::size_t>(std::min(videoHint_, room)));
  input_.audioIndex.reserve(static_cast<std::size_t>(std::min(audioHint_, room)));
  std::vector<StandardIndexEntry> entries;
  for (const std::uint64_t offset : indexOffsets_) {
    if (room == 0) break;
    std::uint8_t chunkHeader[8];
    StandardIndexHeader header;
    if (offset > input_.fileSize || input_.fileSize - offset < sizeof(chunkHeader) + sizeof(header)) continue;
    riffFile_->read(offset, chunkHeader, sizeof(chunkHeader));
    riffFile_->read(offset + sizeof(chunkHeader), &header, sizeof(header));
    const std::uint16_t name = static_cast<std::uint16_t>(header.chunkId & 0xFFFF);
    const bool video = name == videoName_ && (input_.flags & kVideo) != 0;
    const bool audio = name == audioName_ && (input_.flags & kAudio) != 0;
    if (!video && !audio) continue;
    std::uint32_t chunkSize;
    std::memcpy(&chunkSize, chunkHeader + 4, 4);
    const std::uint64_t first = offset + sizeof(chunkHeader) + sizeof(header);
    const std::uint64_t available =
        std::min<std::uint64_t>(chunkSize < sizeof(header) ? 0 : chunkSize - sizeof(header), input_.fileSize - first);
    const std::uint64_t count =
        std::min<std::uint64_t>({header.entriesInUse, available / sizeof(StandardIndexEntry), room});
    room -= count;
    for (std::uint64_t done = 0; done < count;) {
      const auto batch = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, kIndexBatch));
      entries.resize(batch);
      riffFile_->read(first + done * sizeof(StandardIndexEntry), entries.data(),
                      batch * static_cast<std::uint32_t>(sizeof(StandardIndexEntry)));
      for (const StandardIndexEntry& entry : entries) {
        const std::uint32_t size = entry.size & 0x7FFFFFFF;
        if (video) {
          input_.videoIndex.push_back({header.baseOffset + entry.offset, size,
                                       static_cast<std::uint8_t>((entry.size >> 31) & 1)});
        } else {
          addAudio(header.baseOffset + entry.offset, size);
        }
      }
      done += batch;
    }
  }
}

void AviFileInput::FileParse::addAudio(std::uint64_t offset, std::uint32_t size) {
  input_.audioIndex.push_back({audioTotal_, offset, size});
  audioTotal_ += size;
}

void AviFileInput::FileParse::readOldIndex(const RiffFile::Chunk& idx1) {
  const std::uint64_t total = idx1.size / sizeof(OldIndexEntry);
  const std::uint64_t frames = static_cast<std::uint64_t>(std::max(input_.frameCount, 0));
  input_.videoIndex.reserve(static_cast<std::size_t>(std::min(frames, total)));
  input_.audioIndex.reserve(static_cast<std::size_t>(total > frames ? total - frames : 0));
  std::vector<OldIndexEntry> entries;
  bool relative = false;
  const std::uint64_t moviBase = movi_.start + 4;
  for (std::uint64_t done = 0; done < total;) {
    const auto batch = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - done, kIndexBatch));
    entries.resize(batch);
    riffFile_->read(idx1.start + done * sizeof(OldIndexEntry), entries.data(),
                    batch * static_cast<std::uint32_t>(sizeof(OldIndexEntry)));
    if (done == 0) relative = entries[0].offset < movi_.start;
    for (const OldIndexEntry& entry : entries) {
      const std::uint64_t data = relative ? moviBase + entry.offset : std::uint64_t{entry.offset} + 8;
      const std::uint16_t name = static_cast<std::uint16_t>(entry.chunkId & 0xFFFF);
      if (name == videoName_) {
        input_.videoIndex.push_back({data, entry.size, static_cast<std::uint8_t>((entry.flags & 0x10) == 0)});
      } else if (name == audioName_) {
        addAudio(data, entry.size);
      }
    }
    done += batch;
  }
}

void AviFileInput::FileParse::walkMovi() {
  std::uint32_t code = 0;
  bool isList = false;
  RiffFile::Chunk chunk;
  const std::uint32_t db = chunkCode(videoName_, 'd', 'b');
  const std::uint32_t dc = chunkCode(videoName_, 'd', 'c');
  const std::uint32_t wb = chunkCode(audioName_, 'w', 'b');
  while (riffFile_->nextChunk(code, isList, chunk, movi_)) {
    if (isList) continue;
    const auto size = static_cast<std::uint32_t>(chunk.size);
    if (RiffFile::equalCode(code, db)) {
      input_.videoIndex.push_back({chunk.start, size, 0});
    } else if (RiffFile::equalCode(code, dc)) {
      input_.videoIndex.push_back({chunk.start, size, 1});
    } else if (RiffFile::equalCode(code, wb)) {
      addAudio(chunk.start, size);
    }
  }
}

// ---- Opening --------------------------------------------------------------------

AviFileInput::~AviFileInput() {
  audioDecoder.close();
  videoDecoder.close();
}

bool AviFileInput::open(const std::wstring& path) {
  try {
    FileParse(*this).open(path);

    if ((flags & kVideo) != 0 && !prepareVideo()) flags &= ~kVideo;
    if ((flags & kAudio) != 0 && !prepareAudio()) flags &= ~kAudio;

    if ((flags & kVideo) != 0) videoFile.open(path, System::File::kRead);
    if ((flags & kAudio) != 0) audioFile.open(path, System::File::kRead);
    return (flags & (kVideo | kAudio)) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool AviFileInput::prepareVideo() {
  if (frameCount <= 0) return false;
  const Media::BitmapInfoHeader& input = videoDecoder.inputHeader();
  const bool rgb = RiffFile::equalCode(handler, 0);
  // Uncompressed RGB with a negative height is stored top row first.
  if (rgb && height < 0 && height >= -kMaxSide) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  const bool passThrough = rgb || RiffFile::equalCode(handler, kYuy2) || RiffFile::equalCode(handler, kPa64) ||
                           RiffFile::equalCode(handler, kHf64);
  Media::BitmapInfoHeader& output = videoDecoder.outputHeader;
  if (passThrough) {
    output = Media::BitmapInfoHeader{};
    output.biSize = sizeof(Media::BitmapInfoHeader);
    output.biWidth = input.biWidth;
    output.biHeight = input.biHeight;
    output.biPlanes = 1;
    output.biBitCount = input.biBitCount;
    output.biCompression = rgb ? 0 : Platform::Codec::foldFourCC(handler);
    const std::uint64_t image = dibImageSize(width, height, output.biBitCount);
    // Every stored frame of this size must fit in the file.
    if (image > fileSize) return false;
    output.biSizeImage = static_cast<std::uint32_t>(image);
  } else if (!videoDecoder.open(handler)) {
    return false;
  }
  if (output.biCompression == 0 && output.biBitCount == 32) {
    pixelFormat = Media::kImageBgra8;
  } else if (output.biCompression == 0 && output.biBitCount == 24) {
    pixelFormat = Media::kImageBgrx8;
  } else if (output.biCompression == kYuy2) {
    pixelFormat = Media::kImageYuy2;
  } else if (output.biCompression == kPa64) {
    pixelFormat = Media::kImageRgba16;
  } else if (output.biCompression == kHf64) {
    pixelFormat = Media::kImageHalfFloat;
  } else {
    return false;
  }
  return true;
}

bool AviFileInput::prepareAudio() {
  if (audioSampleCount <= 0) return false;
  if (!prepareAudioFormat(audioDecoder, *this)) return false;
  return true;
}

bool prepareAudioFormat(Media::AudioDecompressor& decoder, InputFile& file) {
  if (!decoder.hasInputFormat()) return false;
  const Codec::WaveFormat& wave = decoder.inputWaveFormat();
  const std::uint16_t carried = decoder.carriedFormatTag();
  // The extensible form of a sample format the blocks take as they are is
  // read like its plain form, at full precision; other sample sizes of it
  // still go through a converter.
  const bool plain = wave.wFormatTag == Codec::WAVE_FORMAT_PCM || wave.wFormatTag == Codec::WAVE_FORMAT_IEEE_FLOAT;
  if (plain || passesThrough(carried, static_cast<std::uint32_t>(file.bitsPerSample))) {
    file.audioFormatTag = carried;
  } else {
    if (!decoder.open()) return false;
    file.audioFormatTag = 1;
    file.bitsPerSample = 16;
  }
  const bool usable = passesThrough(static_cast<std::uint32_t>(file.audioFormatTag),
                                    static_cast<std::uint32_t>(file.bitsPerSample));
  if (!usable || file.channels <= 0 || file.samplingRate <= 0 ||
      audioSecondBytes(static_cast<std::uint32_t>(file.samplingRate), static_cast<std::uint32_t>(file.bitsPerSample),
                       static_cast<std::uint32_t>(file.channels)) == 0) {
    decoder.close();
    return false;
  }
  return true;
}

// ---- Reading --------------------------------------------------------------------

void AviFileInput::readVideoChunk(std::int32_t frame, System::AlignedBuffer& data, std::uint32_t minimum) {
  const VideoEntry& entry = videoIndex[static_cast<std::size_t>(frame)];
  Media::checkFileRange(fileSize, entry.offset, entry.size);
  data.allocMemory(std::max(entry.size, minimum));
  if (entry.size > 0) Media::readFileRange(videoFile, fileSize, entry.offset, data.data(), entry.size);
  // A short chunk of an uncompressed stream leaves the rest of the picture black.
  if (data.size() > entry.size) std::memset(data.data() + entry.size, 0, data.size() - entry.size);
  decodedFrames_.push_back(frame);
}

std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(std::int32_t frame) {
  if (!videoFile.isOpen() || videoIndex.empty() || frameCount <= 0) return nullptr;
  const std::int32_t last = std::min<std::int32_t>(frameCount, static_cast<std::int32_t>(videoIndex.size())) - 1;
  const std::int32_t f = std::clamp(frame, 0, last);
  VideoDecodeBuffer& shared = videoDecodeBuffer();
  std::lock_guard lock(shared.mutex);
  // Decided under the lock: another thread's read moves the decoder on.
  std::int32_t first = f;
  while (first > 0 && videoIndex[static_cast<std::size_t>(first)].notKey != 0 && first != lastDecodedFrame + 1) {
    --first;
  }
  decodedFrames_.clear();
  lastDecodedFrame = -256;
  const Media::BitmapInfoHeader& output = videoDecoder.outputHeader;
  if (videoDecoder.isOpen()) {
    for (std::int32_t i = first; i <= f; ++i) {
      const VideoEntry& entry = videoIndex[static_cast<std::size_t>(i)];
      readVideoChunk(i, shared.data, 0);
      videoDecoder.decode(shared.data.data(), entry.size, entry.notKey != 0);
    }
    lastDecodedFrame = f;
    auto image = Media::createImageBuffer(static_cast<std::uint32_t>(pixelFormat), static_cast<std::uint32_t>(width),
                                          static_cast<std::uint32_t>(height));
    image->convertFrom(output, videoDecoder.outputBuffer.data());
    return image;
  }
  // Uncompressed: an empty chunk (a dropped frame) shows the frame before it.
  std::int32_t shown = f;
  while (shown > 0 && videoIndex[static_cast<std::size_t>(shown)].size == 0) --shown;
  readVideoChunk(shown, shared.data, output.biSizeImage);
  lastDecodedFrame = f;
  auto image = Media::createImageBuffer(static_cast<std::uint32_t>(pixelFormat), static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height));
  image->convertFrom(output, shared.data.data());
  return image;
}

std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(std::int32_t block) {
  if (!audioFile.isOpen()) return nullptr;
  AudioDecodeBuffer& shared = audioDecodeBuffer();
  std::lock_guard lock(shared.mutex);
  shared.setSecond(static_cast<std::uint32_t>(audioFormatTag), static_cast<std::uint32_t>(samplingRate),
                   static_cast<std::uint32_t>(bitsPerSample), static_cast<std::uint32_t>(channels));
  std::uint8_t* out = shared.data.data();
  const std::uint32_t total = shared.data.size();
  std::uint32_t written = 0;
  std::uint64_t within = 0;
  const bool acm = audioDecoder.isOpen();
  if (acm && block == lastAudioBlock + 1) {
    written += audioDecoder.takeOutput(out, total);
  } else {
    // The stream's byte position of the block, on a whole block.
    const unsigned __int128 exact =
        block <= 0 ? 0 : static_cast<unsigned __int128>(block) * audioRate * audioBlockSize / audioScale;
    auto position = static_cast<std::uint64_t>(std::min<unsigned __int128>(exact, UINT64_MAX));
    position -= position % audioBlockSize;
    const auto found = std::lower_bound(audioIndex.begin(), audioIndex.end(), position,
                                        [](const AudioEntry& e, std::uint64_t p) { return e.position < p; });
    std::size_t chunk = static_cast<std::size_t>(found - audioIndex.begin());
    if (chunk > 0) --chunk;
    currentAudioChunk = static_cast<std::int32_t>(chunk);
    within = audioIndex.empty() ? 0 : position - std::min(position, audioIndex[chunk].position);
    if (acm) audioDecoder.discardSource();
  }
  lastAudioBlock = -256;
  while (written < total && static_cast<std::size_t>(currentAudioChunk) < audioIndex.size()) {
    const AudioEntry& entry = audioIndex[static_cast<std::size_t>(currentAudioChunk++)];
    const std::uint64_t rest = entry.size > within ? entry.size - within : 0;
    const std::uint64_t offset = entry.offset + within;
    within = 0;
    if (rest == 0) continue;
    if (!acm) {
      const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - written, rest));
      Media::readFileRange(audioFile, fileSize, offset, out + written, count);
      written += count;
    } else {
      Media::checkFileRange(fileSize, offset, rest);
      audioFile.seek(static_cast<std::int64_t>(offset));
      audioDecoder.insertSourceData(audioFile, static_cast<std::uint32_t>(rest));
      audioDecoder.decode();
      written += audioDecoder.takeOutput(out + written, total - written);
    }
  }
  lastAudioBlock = block;
  return shared.createBlock();
}

// ---- Reader ---------------------------------------------------------------------

AviFileReader::AviFileReader()
    : InputPlugin(L"AVI/AVI2 File Reader", makeFileFilter({L"AviFile (*.avi)", L"*.avi"}), L"",
                  kReadsVideo | kReadsAudio) {}

std::shared_ptr<InputFile> AviFileReader::createInputFile(const std::wstring& path, std::int32_t) {
  auto file = std::make_shared<AviFileInput>();
  if (!file->open(path)) return nullptr;
  return file;
}

}  // namespace Plugin
