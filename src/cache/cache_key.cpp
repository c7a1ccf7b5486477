#include "cache/cache_key.h"

namespace Cache {

namespace {
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

inline std::uint64_t mix(std::uint64_t h, std::uint8_t byte) { return (h ^ byte) * kPrime; }
inline std::uint64_t mixUnit(std::uint64_t h, std::uint32_t unit) {
  return mix(mix(h, static_cast<std::uint8_t>(unit & 0xff)), static_cast<std::uint8_t>((unit >> 8) & 0xff));
}
}  // namespace

std::uint64_t CacheKey::hash() const {
  std::uint64_t h1 = kOffsetBasis;
  const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
  for (int i = 0; i < 8; ++i) h1 = mix(h1, static_cast<std::uint8_t>(wide >> (8 * i)));
  std::uint64_t h2 = kOffsetBasis;
  for (wchar_t c : path) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code >= 0x10000 && code <= 0x10ffff) {
      const std::uint32_t v = code - 0x10000;
      h2 = mixUnit(h2, 0xd800 + (v >> 10));
      h2 = mixUnit(h2, 0xdc00 + (v & 0x3ff));
    } else {
      h2 = mixUnit(h2, code);
    }
  }
  return h1 ^ h2;
}

}  // namespace Cache
