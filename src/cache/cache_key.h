#pragma once
// The key of every media cache: a path and an index (frame, block or 0).
// A CacheKeyView names the same key without owning the path, so looking a
// key up never copies it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/hash.h"

namespace Cache {

struct CacheKeyView {
  std::wstring_view path;
  std::int32_t index = 0;
};

struct CacheKey {
  std::wstring path;
  std::int32_t index = 0;

  using View = CacheKeyView;
  static CacheKey fromView(CacheKeyView view) { return CacheKey{std::wstring(view.path), view.index}; }
  operator CacheKeyView() const { return {path, index}; }

  bool operator==(const CacheKey& other) const { return index == other.index && path == other.path; }
  // FNV-1a of the index (8 bytes, sign-extended, little-endian) XOR FNV-1a
  // of the path's UTF-16 code units as little-endian byte pairs.
  std::uint64_t hash() const;

  // What the caches' tables use: a word-wise hash of the path's code units
  // and the index, eight bytes a step rather than FNV-1a's one. Takes keys
  // and views alike.
  struct Hasher {
    using is_transparent = void;
    std::size_t operator()(CacheKeyView key) const {
      const auto seed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.index));
      return static_cast<std::size_t>(System::hashBytes(key.path.data(), key.path.size() * sizeof(wchar_t), seed));
    }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(CacheKeyView a, CacheKeyView b) const { return a.index == b.index && a.path == b.path; }
  };
};

using AudioCacheKey = CacheKey;
using ImageCacheKey = CacheKey;
using ModelCacheKey = CacheKey;
using WaveformCacheKey = CacheKey;
using VramCacheKey = CacheKey;

}  // namespace Cache
