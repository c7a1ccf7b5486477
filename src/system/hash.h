#pragma once
// A fast hash of bytes for the system's own hash tables: eight bytes a step,
// then a final mix so that every input bit reaches the low bits a table
// indexes by. Not a stored or specified value: it may change between builds.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace System {

inline std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t seed = 0) {
  constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t h = seed ^ (size * kMultiplier);
  const auto step = [&h](std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  };
  for (; size >= 8; size -= 8, bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    step(word);
  }
  // The last one to seven bytes in at most two loads (overlapping when
  // short); the length in the seed keeps the texts apart.
  if (size >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + size - 4, 4);
    step((std::uint64_t{head} << 32) | tail);
  } else if (size > 0) {
    step((std::uint64_t{bytes[0]} << 16) | (std::uint64_t{bytes[size / 2]} << 8) | bytes[size - 1]);
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace System
