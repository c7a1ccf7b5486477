#pragma once
// The deterministic pseudo-random source: every value follows from a seed
// and an index, so a frame renders the same wherever and whenever it is
// rendered. All arithmetic is on unsigned 64-bit integers with wrap-around.
#include <cstdint>

namespace System {

class HashRandom {
 public:
  // A seeded sequence starts at hash(seed, 0).
  explicit HashRandom(std::int32_t seed) : state(hash(seed, 0)) {}

  // The value of index f of seed a (both sign-extended to 64 bits).
  static std::uint64_t hash(std::int32_t a, std::int32_t f);
  // One step: the new state, which is also the step's value.
  static std::uint64_t next(std::uint64_t x);
  // A state as a single-precision value in [0, 1].
  static float uniform(std::uint64_t x);

  // The next value of the sequence, and as a uniform value.
  std::uint64_t draw() { return state = next(state); }
  float drawUniform() { return uniform(draw()); }

  std::uint64_t state;
};

}  // namespace System
