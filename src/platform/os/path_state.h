#pragma once
// What a path names and what tells one version of a file from another
// without reading it: its identity, size and times. A file written again,
// replaced, renamed over or given other rights has another state; equal
// states are taken as the same file unchanged.
#include <cstdint>
#include <string>

#include "platform/os/file.h"

namespace Platform {

struct PathState {
  PathType type = PathType::None;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970
  std::int64_t changed = 0;   // of the file's data or its rights
  bool operator==(const PathState&) const = default;
};

// Links followed; the state of nothing (PathType::None) when the path
// names nothing that can be reached.
PathState getPathState(const std::string& path);

}  // namespace Platform
