#pragma once
// The key of every media cache: a path and an index (frame, block or 0).
#include <cstddef>
#include <cstdint>
#include <string>

namespace Cache {

struct CacheKey {
  std::wstring path;
  std::int32_t index = 0;

  bool operator==(const CacheKey& other) const { return index == other.index && path == other.path; }
  // FNV-1a of the index (8 bytes, sign-extended, little-endian) XOR FNV-1a
  // of the path's UTF-16 code units as little-endian byte pairs.
  std::uint64_t hash() const;

  struct Hasher {
    std::size_t operator()(const CacheKey& key) const { return static_cast<std::size_t>(key.hash()); }
  };
};

using AudioCacheKey = CacheKey;
using ImageCacheKey = CacheKey;
using ModelCacheKey = CacheKey;
using WaveformCacheKey = CacheKey;
using VramCacheKey = CacheKey;

}  // namespace Cache
