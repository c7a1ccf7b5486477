#pragma once
// A CPU image: rows with a 32-byte aligned pitch in one of the system's
// pixel formats, exchanged with device-independent bitmaps, encoders and the
// clipboard.
#include <cstdint>
#include <memory>
#include <string>

#include "media/com_resource.h"
#include "platform/codec/formats.h"
#include "platform/d2d/d2d.h"
#include "system/buffer.h"
#include "system/clipboard.h"

namespace Media {

// The header of a device-independent bitmap (40 bytes), shared with the
// codec layer.
using BitmapInfoHeader = Platform::Codec::BitmapHeader;

// DXGI numbers of the formats a CPU image carries.
enum ImageFormat : std::uint32_t {
  kImageHalfFloat = 10,  // R16G16B16A16_FLOAT
  kImageRgba16 = 11,     // R16G16B16A16_UNORM
  kImageYc48 = 13,       // R16G16B16A16_SNORM holding Y, Cb, Cr, 0
  kImageRgba8 = 28,      // R8G8B8A8_UNORM, straight alpha
  kImageBgra8 = 87,      // B8G8R8A8_UNORM
  kImageBgrx8 = 88,      // B8G8R8X8_UNORM
  kImageYuy2 = 107,
};

constexpr std::uint32_t makeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}

class ImageBuffer : public System::Clipboard::Image {
 public:
  // Pitch 0 means the default pitch. The content is not cleared.
  void create(std::uint32_t width, std::uint32_t height, std::uint32_t pitch = 0);
  std::uint32_t getDefaultPitchSize() const;
  static void getBitmapInfoHeader(BitmapInfoHeader& header, std::uint32_t format, std::uint32_t width,
                                  std::uint32_t height);
  // From and to DIB pixels laid out as the header says; the image already
  // has the DIB's size and the matching format. RGB rows run bottom row
  // first, or top row first when the header's height is negative (reading).
  void convertFrom(const BitmapInfoHeader& header, const void* bits);
  void convertTo(const BitmapInfoHeader& header, void* bits) const;
  // Becomes a YUY2 image of rows of 4-byte (Y, U, V, unused) pixels.
  void packYuy2FromYuvx(const void* source, std::uint32_t width, std::uint32_t height, std::uint32_t sourcePitch);
  // A bitmap of the target holding the pixels (format 28).
  std::unique_ptr<ComResource<Platform::D2d::Bitmap>> createRenderTargetBitmap(Platform::D2d::RenderTarget& target,
                                                                               Platform::D2d::AlphaMode alphaMode) const;
  // Quality 0 to 100.
  void saveToJpegFile(const std::wstring& path, std::int32_t quality) const;

  std::uint8_t* data() { return pixels.data(); }
  const std::uint8_t* data() const { return pixels.data(); }
  std::uint8_t* row(std::uint32_t y) { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
  const std::uint8_t* row(std::uint32_t y) const { return pixels.data() + static_cast<std::size_t>(y) * pitch; }

  // The clipboard's view.
  std::int32_t getWidth() const override { return static_cast<std::int32_t>(width); }
  std::int32_t getHeight() const override { return static_cast<std::int32_t>(height); }
  std::int32_t getFormat() const override { return static_cast<std::int32_t>(format); }
  void copyToBitmap(std::uint8_t* bitmap, int bitsPerPixel, std::size_t stride) const override;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pitch = 0;
  std::uint32_t format = 0;
  System::AlignedBuffer pixels;
};

std::shared_ptr<ImageBuffer> createImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height);

// Bytes of one pixel of a CPU image format; 0 when the format is not one.
std::uint32_t imageBytesPerPixel(std::uint32_t format);

}  // namespace Media
