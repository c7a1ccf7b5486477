#include "system/file_stamp.h"

#include <vector>

#include "platform/os/file.h"
#include "system/file.h"
#include "system/hash.h"

namespace System {

std::optional<FileStamp> FileStamp::of(const std::wstring& path) {
  const std::string native = nativePath(path);
  // A pipe would already wait for a writer when opened.
  if (Platform::getPathType(native) != Platform::PathType::File) return std::nullopt;
  const Platform::FileHandle file = Platform::openFile(native, false, Platform::FileCreation::OpenExisting);
  if (file == Platform::kInvalidFile) return std::nullopt;
  FileStamp stamp;
  bool read = Platform::fileSize(file, stamp.size);
  // Chunk by chunk, each hash seeding the next: a large file is never
  // held whole.
  std::vector<unsigned char> chunk(std::size_t{1} << 20);
  for (std::uint32_t done = 0; read;) {
    read = Platform::readFile(file, chunk.data(), static_cast<std::uint32_t>(chunk.size()), done);
    if (!read || done == 0) break;
    stamp.digest = hashBytes(chunk.data(), done, stamp.digest);
  }
  Platform::closeFile(file);
  if (!read) return std::nullopt;
  return stamp;
}

}  // namespace System
