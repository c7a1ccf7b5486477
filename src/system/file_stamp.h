#pragma once
// What tells whether a file still holds what was seen before: its size and
// a digest of its bytes, taken from one open file. Only the content
// counts: a file touched, or written again with the same bytes, holds
// nothing that a save over it would lose.
#include <cstdint>
#include <optional>
#include <string>

namespace System {

struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;

  bool operator==(const FileStamp&) const = default;

  // The stamp of the regular file at the path (not expanded); none when no
  // regular file is there or it cannot be read.
  static std::optional<FileStamp> of(const std::wstring& path);
};

}  // namespace System
