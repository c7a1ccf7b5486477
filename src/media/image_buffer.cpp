#include "media/image_buffer.h"

#include <algorithm>
#include <cstring>

#include "system/exception.h"

namespace Media {

std::uint32_t imageBytesPerPixel(std::uint32_t format) {
  switch (format) {
    case 10:
    case 11:
    case 13:
      return 8;
    case 28:
    case 41:
    case 87:
    case 88:
      return 4;
    case 107:
      return 2;
    default:
      return 0;
  }
}

std::uint32_t ImageBuffer::getDefaultPitchSize() const {
  const std::uint32_t bytes = imageBytesPerPixel(format);
  if (bytes == 0) {
    throw System::makeFormattedException("Media::ImageBuffer::getDefaultPitchSize", "image format not supported.",
                                         L"dxgi format = %d", static_cast<int>(format));
  }
  return (width * bytes + 31) / 32 * 32;
}

void ImageBuffer::create(std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t newPitch) {
  width = newWidth;
  height = newHeight;
  pitch = newPitch ? newPitch : getDefaultPitchSize();
  const std::uint64_t used = std::uint64_t{height} * pitch;
  const std::uint64_t rounded = (used + 31) / 32 * 32;
  if (rounded > UINT32_MAX) throw System::makeWin32ErrorException("System::AlignedBuffer::allocMemory", 14);
  pixels.allocMemory(static_cast<std::uint32_t>(rounded));
  pixels.allocMemory(static_cast<std::uint32_t>(used));
}

void ImageBuffer::packYuy2FromYuvx(const void* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                                   std::uint32_t sourcePitch) {
  const auto* in = static_cast<const std::uint8_t*>(source);
  const std::uint32_t rows = std::min(sourceHeight, height);
  const std::uint32_t columns = std::min(sourceWidth, width);
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* s = in + std::size_t{y} * sourcePitch;
    std::uint8_t* d = pixels.data() + std::size_t{y} * pitch;
    for (std::uint32_t x = 0; x < columns; x += 2) {
      const std::uint8_t* p0 = s + x * 4;
      // A row of odd width ends with its last pixel's luma twice.
      const std::uint8_t* p1 = x + 1 < columns ? p0 + 4 : p0;
      d[x * 2] = p0[0];
      d[x * 2 + 1] = p0[1];
      d[x * 2 + 2] = p1[0];
      d[x * 2 + 3] = p0[2];
    }
  }
}

std::shared_ptr<ImageBuffer> createImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  auto image = std::make_shared<ImageBuffer>();
  image->format = format;
  image->create(width, height, 0);
  return image;
}

}  // namespace Media
