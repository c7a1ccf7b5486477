#include "plugin/decompressor.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plugin/decode_buffer.h"
#include "system/exception.h"

namespace Media {

namespace Codec = Platform::Codec;

namespace {

constexpr std::uint32_t kYuy2 = makeFourCC('Y', 'U', 'Y', '2');

// Sets the buffer to size bytes (at least minimum, zero-filled beyond the
// copied bytes).
void storeFormat(System::DataBuffer& buffer, const void* format, std::uint32_t size, std::uint32_t minimum) {
  const std::uint32_t total = size < minimum ? minimum : size;
  buffer.allocMemory(total);
  std::memset(buffer.data(), 0, total);
  if (size > 0) std::memcpy(buffer.data(), format, size);
}

}  // namespace

// ---- VideoDecompressor -------------------------------------------------------

void VideoDecompressor::setInputFormat(const void* format, std::uint32_t size) {
  storeFormat(inputFormat_, format, size, sizeof(BitmapInfoHeader));
}

Codec::BitmapHeader* VideoDecompressor::input() {
  return reinterpret_cast<Codec::BitmapHeader*>(inputFormat_.data());
}

const BitmapInfoHeader& VideoDecompressor::inputHeader() const {
  return *reinterpret_cast<const BitmapInfoHeader*>(inputFormat_.data());
}

bool VideoDecompressor::open(std::uint32_t handler) {
  close();
  if (inputFormat_.size() < sizeof(BitmapInfoHeader)) return false;
  codec_ = Codec::openVideoCodec(handler);
  if (!codec_) codec_ = Codec::openVideoCodec(input()->biCompression);
  if (!codec_) codec_ = Codec::locateVideoCodec(input(), inputFormat_.size());
  if (!codec_) return false;
  if (setOutputFormat(kYuy2, 16) || setOutputFormat(0, 32) || setOutputFormat(0, 24)) return true;
  close();
  return false;
}

bool VideoDecompressor::setOutputFormat(std::uint32_t compression, std::uint16_t bits) {
  if (!codec_) return false;
  const Codec::BitmapHeader* in = input();
  outputHeader = BitmapInfoHeader{};
  outputHeader.biSize = sizeof(BitmapInfoHeader);
  outputHeader.biWidth = in->biWidth;
  outputHeader.biHeight = in->biHeight;
  outputHeader.biPlanes = 1;
  outputHeader.biBitCount = bits != 0 ? bits : in->biBitCount;
  outputHeader.biCompression = compression;
  const std::uint64_t row = (static_cast<std::uint64_t>(in->biWidth < 0 ? 0 : in->biWidth) *
                                 (outputHeader.biBitCount / 8) + 3) & ~std::uint64_t{3};
  const std::uint64_t image = row * static_cast<std::uint64_t>(in->biHeight < 0 ? 0 : in->biHeight);
  if (image > 0xFFFFFFFFull) return false;
  outputHeader.biSizeImage = static_cast<std::uint32_t>(image);
  const Codec::BitmapHeader& out = outputHeader;
  const std::uint32_t inSize = inputFormat_.size();
  constexpr const char* kPlace = "Media::VideoDecompressor::setOutputFormat";
  const auto send = [&](auto&& call) { return System::guardedCall("ICSendMessage", kPlace, call); };
  if (send([&] { return codec_->decompressQuery(input(), inSize, &out); }) != Codec::ICERR_OK) return false;
  if (send([&] { return codec_->decompressBegin(input(), inSize, &out); }) == Codec::ICERR_OK) {
    begun_ = true;
    return true;
  }
  Codec::DecompressEx ex;
  ex.source = input();
  ex.sourceFormatSize = inSize;
  ex.destination = &out;
  ex.destinationRect = {0, 0, in->biWidth, in->biHeight};
  ex.sourceRect = ex.destinationRect;
  if (send([&] { return codec_->decompressExBegin(ex); }) == Codec::ICERR_OK) {
    begunEx_ = true;
    return true;
  }
  return false;
}

bool VideoDecompressor::decode(const void* data, std::uint32_t size, bool notKey) {
  if (!codec_) return false;
  input()->biSizeImage = size;
  // A codec that has shown nothing yet leaves a black picture.
  const bool fresh = outputBuffer.capacity() < outputHeader.biSizeImage || outputBuffer.size() == 0;
  outputBuffer.allocMemory(outputHeader.biSizeImage);
  if (fresh && outputBuffer.size() > 0) std::memset(outputBuffer.data(), 0, outputBuffer.size());
  const Codec::BitmapHeader& out = outputHeader;
  const std::uint32_t flags = notKey ? Codec::ICDECOMPRESS_NOTKEYFRAME : 0;
  std::int32_t result = Codec::ICERR_ERROR;
  if (begunEx_) {
    Codec::DecompressEx ex;
    ex.flags = flags;
    ex.source = input();
    ex.sourceFormatSize = inputFormat_.size();
    ex.sourceData = data;
    ex.destination = &out;
    ex.destinationData = outputBuffer.data();
    ex.destinationRect = {0, 0, outputHeader.biWidth, outputHeader.biHeight};
    ex.sourceRect = ex.destinationRect;
    result = System::guardedCall("ICSendMessage", "Media::VideoDecompressor::decodeEx",
                                 [&] { return codec_->decompressEx(ex); });
  } else if (begun_) {
    result = System::guardedCall("ICSendMessage", "Media::VideoDecompressor::decode", [&] {
      return codec_->decompress(flags, input(), data, &out, outputBuffer.data());
    });
  } else {
    return false;
  }
  return result == Codec::ICERR_OK;
}

void VideoDecompressor::close() {
  if (!codec_) return;
  try {
    constexpr const char* kPlace = "Media::VideoDecompressor::close";
    if (begun_) System::guardedCall("ICSendMessage", kPlace, [&] { return codec_->decompressEnd(); });
    if (begunEx_) System::guardedCall("ICSendMessage", kPlace, [&] { return codec_->decompressExEnd(); });
  } catch (const std::exception&) {
    // Already logged; the codec is released regardless.
  }
  begun_ = false;
  begunEx_ = false;
  codec_.reset();
}

// ---- AudioDecompressor -------------------------------------------------------

namespace {

struct DriverTable {
  std::once_flag built;
  std::int32_t builds = 0;
  // format tag -> priority -> driver
  std::map<std::uint32_t, std::map<std::uint32_t, Codec::DriverId>> tags;
};

DriverTable& driverTable() {
  static DriverTable table;
  return table;
}

void buildDriverTable(DriverTable& table) {
  ++table.builds;
  Codec::enumAudioDrivers([&table](const Codec::AudioDriverEntry& entry) {
    if ((entry.support & Codec::ACMDRIVERDETAILS_SUPPORTF_CODEC) == 0) return true;
    std::unique_ptr<Codec::AudioDriver> driver;
    if (Codec::openAudioDriver(entry.id, &driver) != Codec::MMSYSERR_NOERROR || !driver) return true;
    std::vector<std::uint32_t> tags;
    driver->enumFormatTags([&tags](std::uint32_t tag) {
      tags.push_back(tag);
      return true;
    });
    driver.reset();
    std::uint32_t priority = 0;
    if (Codec::getAudioDriverPriority(entry.id, &priority) != Codec::MMSYSERR_NOERROR) return true;
    for (std::uint32_t tag : tags) {
      if (tag != 1 && tag != 3) table.tags[tag][priority] = entry.id;
    }
    return true;
  });
}

}  // namespace

std::int32_t AudioDecompressor::driverTableBuilds() { return driverTable().builds; }

void AudioDecompressor::setInputFormat(const void* format, std::uint32_t size) {
  storeFormat(inputFormat_, format, size, sizeof(Codec::WaveFormat));
}

const Codec::WaveFormat& AudioDecompressor::inputWaveFormat() const {
  return *reinterpret_cast<const Codec::WaveFormat*>(inputFormat_.data());
}

std::uint16_t AudioDecompressor::carriedFormatTag() const {
  return hasInputFormat() ? Codec::carriedFormatTag(inputWaveFormat(), inputFormat_.size()) : 0;
}

std::uint32_t AudioDecompressor::samplesPerBlock() const {
  return hasInputFormat() ? Codec::samplesPerBlock(inputWaveFormat(), inputFormat_.size()) : 0;
}

bool AudioDecompressor::open() {
  close();
  if (inputFormat_.size() == 0) return false;
  DriverTable& table = driverTable();
  std::call_once(table.built, [&table] { buildDriverTable(table); });
  const Codec::WaveFormat& in = inputWaveFormat();
  outputFormat = Codec::WaveFormat{};
  outputFormat.wFormatTag = 1;
  outputFormat.nChannels = in.nChannels;
  outputFormat.nSamplesPerSec = in.nSamplesPerSec;
  outputFormat.wBitsPerSample = 16;
  outputFormat.nBlockAlign = static_cast<std::uint16_t>(in.nChannels * 2);
  const std::uint32_t second = Plugin::audioSecondBytes(in.nSamplesPerSec, 16, in.nChannels);
  outputFormat.nAvgBytesPerSec = second;
  const auto drivers = table.tags.find(in.wFormatTag);
  if (drivers == table.tags.end() || second == 0) return false;
  input_.allocMemory(second * 2);
  output_.allocMemory(second * 2);
  for (const auto& [priority, id] : drivers->second) {
    if (Codec::openAudioDriver(id, &driver_) != Codec::MMSYSERR_NOERROR || !driver_) continue;
    header_ = Codec::StreamHeader{};
    header_.source = input_.data();
    header_.sourceLength = input_.size();
    header_.destination = output_.data();
    header_.destinationLength = output_.size();
    const bool opened = System::guardedCall("acmStreamOpen", "Media::AudioDecompressor::open", [&] {
      return driver_->openStream(&in, inputFormat_.size(), outputFormat, Codec::ACM_STREAMOPENF_NONREALTIME,
                                 &stream_) == Codec::MMSYSERR_NOERROR &&
             stream_ && stream_->prepareHeader(header_) == Codec::MMSYSERR_NOERROR;
    });
    if (opened && header_.prepared) {
      header_.sourceLength = 0;
      pending = 0;
      restart_ = true;
      return true;
    }
    close();
  }
  return false;
}

void AudioDecompressor::insertSourceData(System::File& file, std::uint32_t size) {
  if (size > input_.size() - header_.sourceLength) {
    throw System::makeException("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
  }
  file.readBlock(input_.data() + header_.sourceLength, size);
  header_.sourceLength += size;
}

void AudioDecompressor::decode() {
  if (!header_.prepared) return;
  header_.sourceLengthUsed = 0;
  header_.destinationLengthUsed = 0;
  pending = 0;
  const std::uint32_t flags = Codec::ACM_STREAMCONVERTF_BLOCKALIGN | (restart_ ? Codec::ACM_STREAMCONVERTF_START : 0);
  restart_ = false;
  const Codec::MMRESULT result = System::guardedCall("acmStreamConvert", "Media::AudioDecompressor::decode",
                                                     [&] { return stream_->convert(header_, flags); });
  if (result != Codec::MMSYSERR_NOERROR) {
    throw System::makeFormattedException("Media::AudioDecompressor::decode", "acmStreamConvert failed.",
                                         L"MMRESULT = %d", result);
  }
  const std::uint32_t used = std::min(header_.sourceLengthUsed, header_.sourceLength);
  pending = std::min(header_.destinationLengthUsed, header_.destinationLength);
  header_.destinationLengthUsed = pending;
  const std::uint32_t rest = header_.sourceLength - used;
  if (rest > 0 && used > 0) std::memmove(input_.data(), input_.data() + used, rest);
  header_.sourceLength = rest;
}

void AudioDecompressor::discardSource() {
  header_.sourceLength = 0;
  pending = 0;
  restart_ = true;
}

std::uint32_t AudioDecompressor::takeOutput(std::uint8_t* destination, std::uint32_t size) {
  const std::uint32_t count = std::min(size, pending);
  if (count == 0) return 0;
  std::memcpy(destination, output_.data() + (header_.destinationLengthUsed - pending), count);
  pending -= count;
  return count;
}

void AudioDecompressor::close() {
  if (stream_ && header_.prepared) {
    try {
      System::guardedCall("acmStreamUnprepareHeader", "Media::AudioDecompressor::close",
                          [&] { return stream_->unprepareHeader(header_); });
    } catch (const std::exception&) {
      // Already logged; the stream is closed regardless.
    }
  }
  header_ = Codec::StreamHeader{};
  stream_.reset();
  driver_.reset();
  pending = 0;
}

}  // namespace Media
