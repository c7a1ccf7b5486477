#include "system/hash_random.h"

namespace System {
namespace {

constexpr std::uint64_t K1 = 0x137bd137bd137bd1;
constexpr std::uint64_t K2 = 0x37bd137bd137bd13;
constexpr std::uint64_t K3 = 0x7bd137bd137bd137;
constexpr std::uint64_t K4 = 0xbd137bd137bd137b;

}  // namespace

std::uint64_t HashRandom::hash(std::int32_t seed, std::int32_t index) {
  const auto a = static_cast<std::uint64_t>(static_cast<std::int64_t>(seed));
  const auto f = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
  const std::uint64_t g = a * 135829 + f * 97553;
  const std::uint64_t h = (g ^ (g << 17) ^ K1) + a;
  const std::uint64_t l = (h ^ (h >> 19) ^ K2) + f;
  const std::uint64_t m = (l ^ (l << 41) ^ K3) + a;
  return (m ^ (m >> 47) ^ K4) + f;
}

std::uint64_t HashRandom::next(std::uint64_t x) {
  std::uint64_t r = x * 97555 - (x / 135829) * 135829;
  r = r ^ (r << 17) ^ K1;
  r = r ^ (r >> 19) ^ K2;
  r = r ^ (r << 41) ^ K3;
  return r ^ (r >> 47) ^ K4;
}

float HashRandom::uniform(std::uint64_t x) {
  return static_cast<float>(x % 4294967297ULL) * 0x1p-32f;
}

}  // namespace System
