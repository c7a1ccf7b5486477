#pragma once
// What tells whether a file is still the one seen before: its size, its
// last write time and a digest of its bytes, taken from one open file. A
// stamp that differs from an earlier one means the file was written or
// replaced in between; the digest catches a write that kept size and time.
#include <cstdint>
#include <optional>
#include <string>

namespace System {

struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t lastWriteTime = 0;  // 100 ns units since 1601-01-01 UTC
  std::uint64_t digest = 0;

  bool operator==(const FileStamp&) const = default;

  // The stamp of the regular file at the path (not expanded); none when no
  // regular file is there or it cannot be read.
  static std::optional<FileStamp> of(const std::wstring& path);
};

}  // namespace System
