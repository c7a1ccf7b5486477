#include "plugin/avi_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "media/audio_buffer.h"
#include "media/image_buffer.h"
#include "plugin/decode_buffer.h"
#include "plugin/input_plugin.h"
#include "plugin/neighbours.h"
#include "system/exception.h"

namespace Plugin {
namespace {

constexpr std::uint32_t fourCC(const char (&code)[5]) {
  return Media::makeFourCC(code[0], code[1], code[2], code[3]);
}

#pragma pack(push, 1)
struct MainHeader {
  std::uint32_t microSecPerFrame = 0;
  std::uint32_t maxBytesPerSec = 0;
  std::uint32_t paddingGranularity = 0;
  std::uint32_t flags = 0;
  std::uint32_t totalFrames = 0;
  std::uint32_t initialFrames = 0;
  std::uint32_t streams = 0;
  std::uint32_t suggestedBufferSize = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t reserved[4] = {};
};
struct StreamHeader {
  std::uint32_t type = 0;
  std::uint32_t handler = 0;
  std::uint32_t flags = 0;
  std::uint16_t priority = 0;
  std::uint16_t language = 0;
  std::uint32_t initialFrames = 0;
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t suggestedBufferSize = 0;
  std::uint32_t quality = 0;
  std::uint32_t sampleSize = 0;
  std::int32_t frame[4] = {};
};
struct IndexHeader {
  std::uint16_t longsPerEntry = 0;
  std::uint8_t subType = 0;
  std::uint8_t type = 0;
  std::uint32_t entriesInUse = 0;
  std::uint32_t chunkId = 0;
};
struct SuperIndexEntry {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t duration = 0;
};
struct SuperIndex {
  IndexHeader header;
  std::uint32_t reserved[3] = {};
  SuperIndexEntry entries[AviFileSaveFile::kMaxRiff];
};
struct StandardIndexHeader {
  IndexHeader header;
  std::uint64_t baseOffset = 0;
  std::uint32_t reserved = 0;
};
struct OdmlList {
  std::uint32_t type = fourCC("odml");
  std::uint32_t code = fourCC("dmlh");
  std::uint32_t size = 248;
  std::uint32_t totalFrames = 0;
  std::uint8_t zeros[244] = {};
};
struct LegacyIndexEntry {
  std::uint32_t chunkId = 0;
  std::uint32_t flags = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};
#pragma pack(pop)
static_assert(sizeof(MainHeader) == 56 && sizeof(StreamHeader) == 64 && sizeof(SuperIndex) == 1624);
static_assert(sizeof(StandardIndexHeader) == 24 && sizeof(OdmlList) == 260 && sizeof(LegacyIndexEntry) == 16);

constexpr std::uint32_t kKeyFrame = 0x10;
constexpr std::uint32_t kVideoChunk = fourCC("00db");
constexpr std::uint32_t kAudioChunk = fourCC("01wb");
constexpr std::uint64_t kAlignment = 2048;

// Codes and sizes at byte positions of the file, written front to back and
// patched in place.
class RiffOutput {
 public:
  explicit RiffOutput(System::File& file) : file_(file) {}

  std::uint64_t position() const { return position_; }
  void write(const void* data, std::uint32_t size) {
    file_.write(data, size);
    position_ += size;
  }
  void writeCode(std::uint32_t code) { write(&code, 4); }
  // A list's header; returns its data start (just after its size).
  std::uint64_t beginList(std::uint32_t code, std::uint32_t type) {
    writeCode(code);
    writeCode(0);
    const std::uint64_t start = position_;
    writeCode(type);
    return start;
  }
  // A chunk: code, size, data and a pad byte after an odd size.
  void writeChunk(std::uint32_t code, const void* data, std::uint32_t size) {
    writeCode(code);
    write(&size, 4);
    write(data, size);
    if (size % 2 != 0) write("", 1);
  }
  // Writes the data size of the chunk whose data starts there.
  void close(std::uint64_t dataStart) {
    const auto size = static_cast<std::uint32_t>(position_ - dataStart);
    patch(dataStart - 4, &size, 4);
  }
  void rename(std::uint64_t dataStart, std::uint32_t code) { patch(dataStart - 8, &code, 4); }
  void patch(std::uint64_t at, const void* data, std::uint32_t size) {
    file_.seek(static_cast<std::int64_t>(at));
    file_.write(data, size);
    file_.seek(static_cast<std::int64_t>(position_));
  }
  // A "JUNK" chunk of that many zero bytes, from the writers' shared
  // buffer; returns its data start.
  std::uint64_t writeJunk(std::uint32_t size) {
    WriterBuffer& shared = writerBuffer();
    std::lock_guard lock(shared.mutex);
    shared.data.allocMemory(size);
    std::memset(shared.data.data(), 0, size);
    writeCode(fourCC("JUNK"));
    write(&size, 4);
    const std::uint64_t start = position_;
    write(shared.data.data(), size);
    return start;
  }
  // Pads so that a list header written next has its first chunk on a
  // 2048-byte boundary.
  void alignMovi() { writeJunk(static_cast<std::uint32_t>(kAlignment - (position_ + 20) % kAlignment)); }

 private:
  System::File& file_;
  std::uint64_t position_ = 0;
};

std::uint32_t fitted(std::uint64_t value) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX)); }

}  // namespace

// ---- AviFileSave -------------------------------------------------------------------

AviFileSave::AviFileSave()
    : OutputPlugin(kName, InputPlugin::makeFileFilter({L"AVI File (*.avi)", L"*.avi"}), L"",
                   OutputPlugin::kVideo | OutputPlugin::kHasSetting) {}

std::shared_ptr<OutputFile> AviFileSave::createOutputFile() {
  std::wstring path;
  if (!showSaveDialog(path, true, true)) return nullptr;
  return std::make_shared<AviFileSaveFile>(*this, path);
}

void AviFileSave::showSetting() { outputUi().editAviSetting(videoType, audioType); }

std::wstring AviFileSave::getSettingText() { return L"Video: " + videoType + L" / Audio: " + audioType; }

void AviFileSave::loadSettingSection(const char* sectionName) {
  section_.load(sectionName, {}, {{"VideoType", &videoType}, {"AudioType", &audioType}});
}

// ---- AviFileSaveFile ---------------------------------------------------------------

struct AviFileSaveFile::Writer {
  struct ChunkEntry {
    std::uint64_t position = 0;  // of the chunk header
    std::uint32_t size = 0;
    std::uint16_t stream = 0;    // 0 video, 1 audio
    std::uint8_t notKey = 0;
  };

  explicit Writer(AviFileSaveFile& owner) : file(owner), out(handle) {}

  void writeHeader();
  // False, writing nothing, when the output was cancelled while the frame
  // was made: a stop then interrupts its render.
  bool writeFrame(std::int32_t index);
  void changeRiffChunk();
  void finishRiff();
  void writeStandardIndex(std::uint16_t stream, std::uint32_t duration);
  void writeLegacyIndex();
  void updateHeaders();

  AviFileSaveFile& file;
  System::File handle;
  RiffOutput out;
  std::uint64_t riffStart = 0;
  std::uint64_t riffData = 0;
  std::uint64_t hdrlData = 0;
  std::uint64_t moviData = 0;
  std::uint64_t avihPosition = 0;
  std::uint64_t strhPosition[2] = {};
  std::uint64_t indexData[2] = {};
  std::uint64_t odmlData = 0;
  MainHeader mainHeader;
  StreamHeader streamHeader[2];
  SuperIndex superIndex[2];
  OdmlList odml;
  std::vector<ChunkEntry> chunks;
  std::int32_t riffCount = 0;
  bool openDml = false;
  std::uint32_t framesWritten = 0;
  std::uint64_t samplesWritten = 0;
  std::uint32_t riffFirstFrame = 0;
  std::uint64_t riffFirstSample = 0;
  std::uint32_t largestVideo = 0;
  std::uint32_t largestAudio = 0;
  Media::BitmapInfoHeader bitmap;
  std::uint32_t blockAlign = 0;
};

std::uint32_t AviFileSaveFile::videoFormatOf(const std::wstring& type) {
  if (type == L"YUY2") return Media::kImageYuy2;
  if (type == L"RGBA64bit(PA64)") return Media::kImageRgba16;
  if (type == L"RGBA64bit(HF64)") return Media::kImageHalfFloat;
  if (type == L"RGBA32bit") return Media::kImageBgra8;
  return Media::kImageBgrx8;
}

std::uint32_t AviFileSaveFile::audioTagOf(const std::wstring& type) { return type == L"PCM(float)32bit" ? 3 : 1; }

AviFileSaveFile::AviFileSaveFile(const AviFileSave& plugin, std::wstring filePath)
    : OutputFile(std::move(filePath), true),
      pixelFormat(videoFormatOf(plugin.videoType)),
      audioTag(audioTagOf(plugin.audioType)) {}

AviFileSaveFile::~AviFileSaveFile() = default;

bool AviFileSaveFile::save() {
  writer_ = std::make_unique<Writer>(*this);
  Writer& w = *writer_;
  // The AVI takes the path's place only once it is complete: an export that
  // fails or is killed part-way leaves the file that was there.
  w.handle.openReplace(path);
  // Sizes are patched at the end: a target that cannot seek (a pipe) fails
  // before any frame is made.
  w.handle.seek(0);
  w.chunks.reserve(static_cast<std::size_t>(std::max(lastFrame, 0)) * 2 + 2);
  w.writeHeader();
  std::int32_t written = 0;
  for (; written < frameCount && !isCancelled(); ++written) {
    setProgress(written, frameCount);
    if (!w.writeFrame(startFrame + written)) break;
    if (w.out.position() - w.riffStart > riffLimit) w.changeRiffChunk();
  }
  // A failed output is dropped with its temporary file; the user's cancel
  // leaves the frames written so far as a valid shorter file.
  if (!keepResult(startFrame, written)) return false;
  w.finishRiff();
  w.handle.commit();
  return true;
}

void AviFileSaveFile::Writer::writeHeader() {
  Media::ImageBuffer::getBitmapInfoHeader(bitmap, file.pixelFormat, static_cast<std::uint32_t>(file.width),
                                          static_cast<std::uint32_t>(file.height));
  const std::uint32_t bits = file.audioTag == 3 ? 32 : 16;
  blockAlign = bits * 2 / 8;

  riffData = out.beginList(fourCC("RIFF"), fourCC("AVI "));
  hdrlData = out.beginList(fourCC("LIST"), fourCC("hdrl"));
  mainHeader.microSecPerFrame =
      file.rate > 0 ? static_cast<std::uint32_t>(static_cast<double>(file.scale) * 1000000.0 / file.rate) : 0;
  mainHeader.flags = 0x810;
  mainHeader.streams = 2;
  mainHeader.width = static_cast<std::uint32_t>(file.width);
  mainHeader.height = static_cast<std::uint32_t>(file.height);
  avihPosition = out.position() + 8;
  out.writeChunk(fourCC("avih"), &mainHeader, sizeof(mainHeader));

  StreamHeader& video = streamHeader[0];
  video.type = fourCC("vids");
  video.handler = bitmap.biCompression;
  video.scale = static_cast<std::uint32_t>(file.scale);
  video.rate = static_cast<std::uint32_t>(file.rate);
  video.frame[2] = file.width;
  video.frame[3] = file.height;
  StreamHeader& audio = streamHeader[1];
  audio.type = fourCC("auds");
  audio.handler = file.audioTag;
  audio.scale = blockAlign;
  audio.rate = blockAlign * static_cast<std::uint32_t>(file.audioRate);
  audio.sampleSize = blockAlign;
  Platform::Codec::WaveFormat wave;
  wave.wFormatTag = static_cast<std::uint16_t>(file.audioTag);
  wave.nChannels = 2;
  wave.nSamplesPerSec = static_cast<std::uint32_t>(file.audioRate);
  wave.nAvgBytesPerSec = audio.rate;
  wave.nBlockAlign = static_cast<std::uint16_t>(blockAlign);
  wave.wBitsPerSample = static_cast<std::uint16_t>(bits);

  const std::uint32_t chunkIds[2] = {kVideoChunk, kAudioChunk};
  for (std::uint16_t stream = 0; stream < 2; ++stream) {
    const std::uint64_t strl = out.beginList(fourCC("LIST"), fourCC("strl"));
    strhPosition[stream] = out.position() + 8;
    out.writeChunk(fourCC("strh"), &streamHeader[stream], sizeof(StreamHeader));
    if (stream == 0) {
      out.writeChunk(fourCC("strf"), &bitmap, sizeof(bitmap));
    } else {
      out.writeChunk(fourCC("strf"), &wave, sizeof(wave));
    }
    indexData[stream] = out.writeJunk(sizeof(SuperIndex));
    superIndex[stream].header.longsPerEntry = 4;
    superIndex[stream].header.chunkId = chunkIds[stream];
    out.close(strl);
  }
  // The OpenDML list waits as "JUNK" until a second RIFF makes it count.
  odml.totalFrames = static_cast<std::uint32_t>(file.frameCount);
  odmlData = out.position() + 8;
  out.writeChunk(fourCC("JUNK"), &odml, sizeof(odml));
  out.close(hdrlData);
  out.alignMovi();
  moviData = out.beginList(fourCC("LIST"), fourCC("movi"));
}

bool AviFileSaveFile::Writer::writeFrame(std::int32_t index) {
  const auto image = file.getVideoFrame(index, file.pixelFormat, true);
  if (file.isCancelled()) return false;
  const auto block = file.getAudioFrame(index, file.audioTag);
  if (file.isCancelled()) return false;
  if (image) {
    WriterBuffer& shared = writerBuffer();
    std::lock_guard lock(shared.mutex);
    shared.data.allocMemory(bitmap.biSizeImage);
    image->convertTo(bitmap, shared.data.data());
    chunks.push_back({out.position(), bitmap.biSizeImage, 0, 0});
    largestVideo = std::max(largestVideo, bitmap.biSizeImage);
    ++framesWritten;
    out.writeChunk(kVideoChunk, shared.data.data(), bitmap.biSizeImage);
  }
  if (block) {
    const std::uint32_t size = block->samples * block->blockAlign;
    chunks.push_back({out.position(), size, 1, 0});
    largestAudio = std::max(largestAudio, size);
    samplesWritten += block->samples;
    out.writeChunk(kAudioChunk, block->bytes.data(), size);
  }
  return true;
}

void AviFileSaveFile::Writer::changeRiffChunk() {
  openDml = true;
  finishRiff();
  ++riffCount;
  if (riffCount >= kMaxRiff) {
    throw System::makeException("Plugin::AviFileSaveFile::changeRiffChunk", "exceeded super index entry max.");
  }
  riffStart = out.position();
  riffFirstFrame = framesWritten;
  riffFirstSample = samplesWritten;
  chunks.clear();
  riffData = out.beginList(fourCC("RIFF"), fourCC("AVIX"));
  out.alignMovi();
  moviData = out.beginList(fourCC("LIST"), fourCC("movi"));
}

void AviFileSaveFile::Writer::finishRiff() {
  if (openDml) {
    if (riffCount == 0) {
      out.rename(indexData[0], fourCC("indx"));
      out.rename(indexData[1], fourCC("indx"));
    }
    writeStandardIndex(0, framesWritten - riffFirstFrame);
    writeStandardIndex(1, fitted(samplesWritten - riffFirstSample));
  }
  out.close(moviData);
  if (riffCount == 0) writeLegacyIndex();
  out.close(riffData);
  updateHeaders();
}

void AviFileSaveFile::Writer::writeStandardIndex(std::uint16_t stream, std::uint32_t duration) {
  static constexpr const char* kCodes[2] = {"ix00", "ix01"};
  std::uint32_t entries = 0;
  for (const ChunkEntry& chunk : chunks) entries += chunk.stream == stream ? 1 : 0;
  SuperIndex& super = superIndex[stream];
  const std::uint32_t size = entries * 8 + sizeof(StandardIndexHeader);
  super.entries[super.header.entriesInUse++] = {out.position(), size, duration};
  out.patch(indexData[stream], &super, sizeof(SuperIndex));

  StandardIndexHeader header;
  header.header.longsPerEntry = 2;
  header.header.type = 1;
  header.header.entriesInUse = entries;
  header.header.chunkId = super.header.chunkId;
  header.baseOffset = moviData + 4;
  std::vector<std::uint32_t> body;
  body.reserve(entries * 2);
  for (const ChunkEntry& chunk : chunks) {
    if (chunk.stream != stream) continue;
    body.push_back(static_cast<std::uint32_t>(chunk.position + 8 - header.baseOffset));
    body.push_back(chunk.size | (chunk.notKey != 0 ? 0x80000000u : 0));
  }
  const std::uint32_t code = Media::makeFourCC(kCodes[stream][0], kCodes[stream][1], kCodes[stream][2], kCodes[stream][3]);
  out.writeCode(code);
  out.write(&size, 4);
  out.write(&header, sizeof(header));
  out.write(body.data(), entries * 8);
}

void AviFileSaveFile::Writer::writeLegacyIndex() {
  std::vector<LegacyIndexEntry> entries;
  entries.reserve(chunks.size());
  const std::uint64_t base = moviData;  // the position of the list type "movi"
  for (const ChunkEntry& chunk : chunks) {
    LegacyIndexEntry entry;
    if (chunk.stream == 1) {
      entry.chunkId = kAudioChunk;
      entry.flags = kKeyFrame;
    } else {
      entry.chunkId = chunk.notKey != 0 ? fourCC("00dc") : kVideoChunk;
      entry.flags = chunk.notKey != 0 ? 0 : kKeyFrame;
    }
    entry.offset = static_cast<std::uint32_t>(chunk.position - base);
    entry.size = chunk.size;
    entries.push_back(entry);
  }
  out.writeChunk(fourCC("idx1"), entries.data(), static_cast<std::uint32_t>(entries.size() * sizeof(LegacyIndexEntry)));
}

void AviFileSaveFile::Writer::updateHeaders() {
  if (riffCount == 0) {
    mainHeader.totalFrames = framesWritten;
    out.patch(avihPosition, &mainHeader, sizeof(mainHeader));
  }
  if (openDml) {
    if (riffCount == 0) out.rename(odmlData, fourCC("LIST"));
    odml.totalFrames = framesWritten;
    out.patch(odmlData, &odml, sizeof(odml));
  }
  streamHeader[0].length = framesWritten;
  streamHeader[0].suggestedBufferSize = largestVideo;
  streamHeader[1].length = fitted(samplesWritten);
  streamHeader[1].suggestedBufferSize = largestAudio;
  out.patch(strhPosition[0], &streamHeader[0], sizeof(StreamHeader));
  out.patch(strhPosition[1], &streamHeader[1], sizeof(StreamHeader));
}

}  // namespace Plugin
