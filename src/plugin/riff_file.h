#pragma once
// Reading RIFF files (AVI, WAV): chunks are a four-character code, a 32-bit
// little-endian size and the data, padded to an even size; a "LIST" chunk's
// data begins with its list type. A cursor walks the chunks of one parent.
#include <cstdint>

#include "system/file.h"

namespace Media {

// Reads size bytes at offset of an open file, checking first that they lie
// inside it, so that a damaged index never makes a large allocation: past
// the end it throws the short-read error of System::File::readBlock.
void readFileRange(System::File& file, std::uint64_t fileSize, std::uint64_t offset, void* buffer, std::uint32_t size);
void checkFileRange(std::uint64_t fileSize, std::uint64_t offset, std::uint64_t size);

class RiffFile {
 public:
  struct Chunk {
    std::uint64_t size = 0;      // data bytes
    std::uint64_t start = 0;     // file offset of the data
    std::uint64_t position = 0;  // where the next search among its children begins
    std::uint64_t end() const { return start + size; }
    void rewind() { position = start; }
  };

  // Codes compare with each byte folded to upper case; "DIB " and 0 both
  // mean uncompressed RGB and are equal.
  static bool equalCode(std::uint32_t a, std::uint32_t b);

  explicit RiffFile(System::File& file);

  // The RIFF of the form: throws "invalid RIFF file." when the file does not
  // begin with "RIFF"; false when the form differs.
  bool getRiffChunk(std::uint32_t form, Chunk& riff);
  // The next chunk with the code, or list of the type, from the parent's
  // position on; the parent's position moves past every chunk looked at.
  // A chunk is cut where its parent or the file ends.
  bool findChunk(std::uint32_t code, Chunk& result, Chunk& parent);
  // The next chunk of any kind: its code (the list type for a list) and data.
  bool nextChunk(std::uint32_t& code, bool& isList, Chunk& result, Chunk& parent);

  void read(std::uint64_t position, void* buffer, std::uint32_t size);
  std::uint64_t fileSize() const { return fileSize_; }

 private:
  System::File& file_;
  std::uint64_t fileSize_;
};

}  // namespace Media
