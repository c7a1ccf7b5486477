#include "resource/lookup_table.h"

#include <algorithm>
#include <utility>

#include "system/hash_random.h"

namespace Resource {
namespace {

constexpr std::uint64_t kSeed = 0xE6664C4F32C445C6;
constexpr std::uint32_t kSide = 256;
constexpr std::uint32_t kCount = kSide * kSide;

// A CPU image of one float per pixel, rows of 256 floats.
Media::ImageBuffer tableImage() {
  Media::ImageBuffer image;
  image.format = Platform::Gpu::FORMAT_R32_FLOAT;
  image.create(kSide, kSide, kSide * 4);
  return image;
}

float* values(Media::ImageBuffer& image) { return reinterpret_cast<float*>(image.pixels.data()); }

void store(const Media::ImageBuffer& table, std::shared_ptr<Media::ResourceBuffer>* image) {
  auto made = std::make_shared<Media::ResourceBuffer>();
  made->upload(table);
  *image = std::move(made);
}

}  // namespace

void buildShuffledRampTable(std::shared_ptr<Media::ResourceBuffer>* image) {
  Media::ImageBuffer table = tableImage();
  float* v = values(table);
  for (std::uint32_t k = 0; k < kCount; ++k) v[k] = static_cast<float>(k) / 65535.0f;
  std::uint64_t a = kSeed;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    for (int n = 0; n < 4; ++n) {
      a = System::HashRandom::next(a);
      std::swap(v[i], v[a & 0xFFFF]);
    }
  }
  store(table, image);
}

void buildSmoothNoiseTable(std::shared_ptr<Media::ResourceBuffer>* image) {
  std::vector<float> r(kCount);
  std::uint64_t a = kSeed;
  for (float& value : r) {
    a = System::HashRandom::next(a);
    value = System::HashRandom::uniform(a);
  }
  auto at = [&](std::uint32_t x, std::uint32_t y) { return r[(y % kSide) * kSide + x % kSide]; };
  Media::ImageBuffer table = tableImage();
  float* s = values(table);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      // Neighbours wrap: x - 1 of column 0 is column 255.
      const std::uint32_t l = x + kSide - 1, rt = x + 1, u = y + kSide - 1, d = y + 1;
      s[y * kSide + x] = 4 * at(x, y) + 2 * (at(l, y) + at(rt, y) + at(x, u) + at(x, d)) + at(l, u) + at(rt, u) +
                         at(l, d) + at(rt, d);
    }
  }
  const auto [low, high] = std::minmax_element(s, s + kCount);
  const float m = *low, M = *high;
  for (std::uint32_t i = 0; i < kCount; ++i) s[i] = (s[i] - m) / (M - m) - 0.5f;
  store(table, image);
}

}  // namespace Resource
