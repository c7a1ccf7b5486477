#pragma once
// The image in main memory: rows of pixels with a 32-byte aligned pitch,
// tagged with a DXGI format number.
#include <cstdint>
#include <memory>

#include "system/buffer.h"

namespace Media {

class ImageBuffer {
 public:
  // Pitch 0 takes the default pitch. The pixels are not cleared.
  void create(std::uint32_t width, std::uint32_t height, std::uint32_t pitch = 0);
  // width times the bytes of a pixel, rounded up to a multiple of 32.
  std::uint32_t getDefaultPitchSize() const;
  // Fills this YUY2 image from rows of (Y, U, V, unused) bytes: each pair of
  // pixels keeps the chroma of its first one.
  void packYuy2FromYuvx(const void* source, std::uint32_t width, std::uint32_t height, std::uint32_t sourcePitch);

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pitch = 0;
  std::uint32_t format = 0;
  System::AlignedBuffer pixels;
};

std::shared_ptr<ImageBuffer> createImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height);

// Bytes of one pixel of an image format; 0 for a format images do not carry.
std::uint32_t imageBytesPerPixel(std::uint32_t format);

}  // namespace Media
