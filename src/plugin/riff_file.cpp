#include "plugin/riff_file.h"

#include <algorithm>
#include <cstring>

#include "media/image_buffer.h"
#include "platform/codec/codec.h"
#include "system/exception.h"

namespace Media {
namespace {

constexpr std::uint32_t kRiff = makeFourCC('R', 'I', 'F', 'F');
constexpr std::uint32_t kList = makeFourCC('L', 'I', 'S', 'T');
constexpr std::uint32_t kDib = makeFourCC('D', 'I', 'B', ' ');

std::uint32_t readU32(const std::uint8_t* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

}  // namespace

void checkFileRange(std::uint64_t fileSize, std::uint64_t offset, std::uint64_t size) {
  if (offset > fileSize || size > fileSize - offset) {
    throw System::makeWin32ErrorException("System::File::readBlock", Platform::ERROR_READ_FAULT);
  }
}

void readFileRange(System::File& file, std::uint64_t fileSize, std::uint64_t offset, void* buffer, std::uint32_t size) {
  checkFileRange(fileSize, offset, size);
  file.seek(static_cast<std::int64_t>(offset));
  file.readBlock(buffer, size);
}

bool RiffFile::equalCode(std::uint32_t a, std::uint32_t b) {
  const auto rgb = [](std::uint32_t code) { return code == 0 || Platform::Codec::foldFourCC(code) == kDib; };
  if (rgb(a) || rgb(b)) return rgb(a) && rgb(b);
  return Platform::Codec::foldFourCC(a) == Platform::Codec::foldFourCC(b);
}

RiffFile::RiffFile(System::File& file) : file_(file), fileSize_(file.getSize()) {}

void RiffFile::read(std::uint64_t position, void* buffer, std::uint32_t size) {
  readFileRange(file_, fileSize_, position, buffer, size);
}

bool RiffFile::getRiffChunk(std::uint32_t form, Chunk& riff) {
  std::uint8_t header[12] = {};
  read(0, header, 8);
  if (!equalCode(readU32(header), kRiff)) {
    throw System::makeException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
  }
  read(8, header + 8, 4);
  if (!equalCode(readU32(header + 8), form)) return false;
  const std::uint64_t size = readU32(header + 4);
  riff.start = 12;
  riff.position = 12;
  // A file cut short keeps what it holds.
  riff.size = std::min(size < 4 ? 0 : size - 4, fileSize_ > 12 ? fileSize_ - 12 : 0);
  return true;
}

bool RiffFile::nextChunk(std::uint32_t& code, bool& isList, Chunk& result, Chunk& parent) {
  const std::uint64_t end = std::min(parent.end(), fileSize_);
  if (parent.position < parent.start || parent.position + 8 > end) return false;
  const std::uint64_t at = parent.position;
  std::uint8_t header[12];
  read(at, header, 8);
  code = readU32(header);
  const std::uint64_t size = readU32(header + 4);
  parent.position = at + 8 + size + (size & 1);
  isList = equalCode(code, kList) && size >= 4 && at + 12 <= end;
  std::uint64_t start = at + 8;
  std::uint64_t length = size;
  if (isList) {
    read(at + 8, header + 8, 4);
    code = readU32(header + 8);
    start += 4;
    length -= 4;
  }
  result.start = start;
  result.position = start;
  result.size = std::min(length, end - start);
  return true;
}

bool RiffFile::findChunk(std::uint32_t code, Chunk& result, Chunk& parent) {
  std::uint32_t found = 0;
  bool isList = false;
  Chunk chunk;
  while (nextChunk(found, isList, chunk, parent)) {
    if (equalCode(found, code)) {
      result = chunk;
      return true;
    }
  }
  return false;
}

}  // namespace Media
