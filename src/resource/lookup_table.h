#pragma once
// Lookup tables held as GPU images: 256 x 256 single floats computed on the
// CPU from one fixed seed, so every run and machine sees the same values.
// Shaders read them by texel or through the wrapping sampler.
#include <functional>
#include <memory>

#include "media/gpu_image.h"

namespace Resource {

struct LookupTable {
  using Generator = std::function<void(std::shared_ptr<Media::ResourceBuffer>* image)>;

  // The image, built by the generator on first use (an empty generator
  // throws std::bad_function_call).
  Media::ResourceBuffer& get() {
    if (!image) generator(&image);
    return *image;
  }

  std::shared_ptr<Media::ResourceBuffer> image;
  Generator generator;
};

// The values k / 65535 (k = 0 ... 65535), each once, in shuffled order.
void buildShuffledRampTable(std::shared_ptr<Media::ResourceBuffer>* image);
// Random values smoothed with a 3 x 3 kernel on the torus, in [-0.5, 0.5].
void buildSmoothNoiseTable(std::shared_ptr<Media::ResourceBuffer>* image);

}  // namespace Resource
