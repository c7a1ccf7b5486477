#include "media/image_buffer.h"

#include <cstring>
#include <limits>

#include "media/image_service.h"
#include "platform/os/error.h"
#include "system/exception.h"
#include "system/log.h"

namespace Media {
namespace {

struct DibLayout {
  std::uint16_t bitCount;
  std::uint32_t compression;
};

bool dibLayout(std::uint32_t format, DibLayout* layout) {
  switch (format) {
    case kImageHalfFloat: *layout = {64, makeFourCC('H', 'F', '6', '4')}; return true;
    case kImageRgba16: *layout = {64, makeFourCC('P', 'A', '6', '4')}; return true;
    case kImageYc48: *layout = {48, makeFourCC('Y', 'C', '4', '8')}; return true;
    case kImageBgra8: *layout = {32, 0}; return true;
    case kImageBgrx8: *layout = {24, 0}; return true;
    case kImageYuy2: *layout = {16, makeFourCC('Y', 'U', 'Y', '2')}; return true;
    default: return false;
  }
}

std::uint32_t bytesPerPixel(std::uint32_t format) {
  switch (format) {
    case kImageHalfFloat:
    case kImageRgba16:
    case kImageYc48: return 8;
    case kImageRgba8:
    case kImageBgra8:
    case kImageBgrx8: return 4;
    case kImageYuy2: return 2;
    default: return 0;
  }
}

std::size_t dibStride(std::uint32_t width, std::uint32_t bitCount) {
  return (static_cast<std::size_t>(width) * (bitCount / 8) + 3) & ~std::size_t{3};
}

[[noreturn]] void throwOutOfMemory() {
  throw System::makeWin32ErrorException("System::AlignedBuffer::allocMemory", Platform::ERROR_OUTOFMEMORY);
}

}  // namespace

std::uint32_t ImageBuffer::getDefaultPitchSize() const {
  const std::uint32_t size = bytesPerPixel(format);
  if (size == 0) {
    throw System::makeFormattedException("Media::ImageBuffer::getDefaultPitchSize", "image format not supported.",
                                         L"dxgi format = %d", static_cast<int>(format));
  }
  const std::uint64_t pitch = (std::uint64_t{width} * size + 31) & ~std::uint64_t{31};
  // A pitch that does not fit cannot be allocated either.
  if (pitch > std::numeric_limits<std::uint32_t>::max()) throwOutOfMemory();
  return static_cast<std::uint32_t>(pitch);
}

void ImageBuffer::create(std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t newPitch) {
  width = newWidth;
  height = newHeight;
  pitch = newPitch == 0 ? getDefaultPitchSize() : newPitch;
  const std::uint64_t used = std::uint64_t{height} * pitch;
  const std::uint64_t rounded = (used + 31) & ~std::uint64_t{31};
  // Sizes past 32 bits would wrap into a block too small for the rows.
  if (rounded > std::numeric_limits<std::uint32_t>::max()) throwOutOfMemory();
  pixels.allocMemory(static_cast<std::uint32_t>(rounded));
  pixels.allocMemory(static_cast<std::uint32_t>(used));
}

std::shared_ptr<ImageBuffer> createImageBuffer(std::uint32_t format, std::uint32_t width, std::uint32_t height) {
  auto image = std::make_shared<ImageBuffer>();
  image->format = format;
  image->create(width, height, 0);
  return image;
}

void ImageBuffer::getBitmapInfoHeader(BitmapInfoHeader& header, std::uint32_t format, std::uint32_t width,
                                      std::uint32_t height) {
  DibLayout layout{};
  if (!dibLayout(format, &layout)) {
    throw System::makeFormattedException("Media::ImageBuffer::getBitmapInfoHeader", "image format not supported.",
                                         L"dxgi format = %d", static_cast<int>(format));
  }
  header.biSize = 40;
  header.biWidth = static_cast<std::int32_t>(width);
  header.biHeight = static_cast<std::int32_t>(height);
  header.biPlanes = 1;
  header.biBitCount = layout.bitCount;
  header.biCompression = layout.compression;
  header.biSizeImage = static_cast<std::uint32_t>(dibStride(width, layout.bitCount) * height);
}

void ImageBuffer::convertFrom(const BitmapInfoHeader& header, const void* bits) {
  const auto* dib = static_cast<const std::uint8_t*>(bits);
  const std::size_t stride = dibStride(width, header.biBitCount);
  const std::uint16_t bitCount = header.biBitCount;
  // A header of another size than the image would read or write past the
  // rows; it is refused like a format that does not match.
  const bool sized = bits != nullptr && header.biWidth == static_cast<std::int32_t>(width) &&
                     header.biHeight == static_cast<std::int32_t>(height);
  if (sized && bitCount == 16 && format == kImageYuy2) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dib + y * stride, stride);
  } else if (sized && bitCount == 24 && format == kImageBgrx8) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = dib + (height - 1 - y) * stride;
      std::uint8_t* to = row(y);
      for (std::uint32_t x = 0; x < width; ++x, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0;
      }
    }
  } else if (sized && bitCount == 32 && format == kImageBgra8) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dib + (height - 1 - y) * stride, std::size_t{width} * 4);
  } else if (sized && bitCount == 48 && format == kImageYc48) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = dib + y * stride;
      std::uint8_t* to = row(y);
      for (std::uint32_t x = 0; x < width; ++x, from += 6, to += 8) {
        std::memcpy(to, from, 6);
        to[6] = 0;
        to[7] = 0;
      }
    }
  } else if (sized && bitCount == 64 && (format == kImageHalfFloat || format == kImageRgba16)) {
    const std::size_t rowBytes = std::size_t{width} * 8;
    if (pitch == rowBytes) {
      std::memcpy(data(), dib, rowBytes * height);
    } else {
      for (std::uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dib + y * stride, rowBytes);
    }
  } else {
    System::Log::warn("Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=%d fcc=%04x",
                      static_cast<int>(bitCount), header.biCompression);
    if (pixels.size() > 0) std::memset(data(), 0, pixels.size());
  }
}

void ImageBuffer::convertTo(const BitmapInfoHeader& header, void* bits) const {
  auto* dib = static_cast<std::uint8_t*>(bits);
  const std::size_t stride = dibStride(width, header.biBitCount);
  const std::uint16_t bitCount = header.biBitCount;
  if (bits == nullptr || header.biWidth != static_cast<std::int32_t>(width) ||
      header.biHeight != static_cast<std::int32_t>(height)) {
    return;
  }
  if (bitCount == 16 && format == kImageYuy2) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(dib + y * stride, row(y), stride);
  } else if (bitCount == 24 && format == kImageBgrx8) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = row(height - 1 - y);
      std::uint8_t* to = dib + y * stride;
      for (std::uint32_t x = 0; x < width; ++x, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  } else if (bitCount == 32 && format == kImageBgra8) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(dib + y * stride, row(height - 1 - y), std::size_t{width} * 4);
  } else if (bitCount == 48 && format == kImageYc48) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = row(y);
      std::uint8_t* to = dib + y * stride;
      for (std::uint32_t x = 0; x < width; ++x, from += 8, to += 6) std::memcpy(to, from, 6);
    }
  } else if (bitCount == 64 && (format == kImageHalfFloat || format == kImageRgba16)) {
    if (stride == pitch) {
      std::memcpy(dib, data(), stride * height);
    } else {
      for (std::uint32_t y = 0; y < height; ++y) std::memcpy(dib + y * stride, row(y), std::size_t{width} * 8);
    }
  }
}

void ImageBuffer::packYuy2FromYuvx(const void* source, std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                                   std::uint32_t sourcePitch) {
  format = kImageYuy2;
  create(sourceWidth, sourceHeight, 0);
  const auto* from = static_cast<const std::uint8_t*>(source);
  const std::uint32_t pairs = (width + 1) / 2;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = from + std::size_t{y} * sourcePitch;
    std::uint8_t* out = row(y);
    for (std::uint32_t p = 0; p < pairs; ++p, in += 8, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      // An odd last pixel has no partner: its own luma stands in.
      out[2] = 2 * p + 1 < width ? in[4] : in[0];
      out[3] = in[2];
    }
  }
}

std::unique_ptr<ComResource<Platform::D2d::Bitmap>> ImageBuffer::createRenderTargetBitmap(
    Platform::D2d::RenderTarget& target, Platform::D2d::AlphaMode alphaMode) const {
  namespace D2d = Platform::D2d;
  D2d::BitmapProperties properties;
  properties.pixelFormat = {D2d::FORMAT_R8G8B8A8_UNORM, alphaMode};
  properties.dpiX = 96;
  properties.dpiY = 96;
  std::shared_ptr<D2d::Bitmap> bitmap;
  const Platform::HRESULT hr = target.createBitmap({width, height}, data(), pitch, properties, &bitmap);
  if (Platform::failed(hr))
    throw System::makeHresultException("target->CreateBitmap", "Media::ImageBuffer::createRenderTargetBitmap", hr);
  auto resource = std::make_unique<ComResource<D2d::Bitmap>>();
  resource->reset(std::move(bitmap));
  return resource;
}

void ImageBuffer::saveToJpegFile(const std::wstring& path, std::int32_t quality) const {
  ImageService* service = ImageService::Get();
  if (service == nullptr) throw System::makeException("Media::ImageBuffer::saveToJpegFile", "image service not ready.");
  ImageService::Option option{L"ImageQuality", static_cast<float>(quality) / 100.0f};
  service->saveToFile(path, data(), width, height, pitch, Platform::Wic::PixelFormat::Bgr32,
                      Platform::Wic::Container::Jpeg, &option);
}

void ImageBuffer::copyToBitmap(std::uint8_t* bitmap, int bitsPerPixel, std::size_t stride) const {
  const std::size_t out = bitsPerPixel == 32 ? 4 : 3;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = row(height - 1 - y);
    std::uint8_t* to = bitmap + y * stride;
    for (std::uint32_t x = 0; x < width; ++x, to += out) {
      std::uint8_t bgra[4] = {0, 0, 0, 0};
      const std::uint8_t* pixel = from + std::size_t{x} * 4;
      switch (format) {
        case kImageBgra8:
          std::memcpy(bgra, pixel, 4);
          break;
        case kImageBgrx8:
          std::memcpy(bgra, pixel, 3);
          bgra[3] = 255;
          break;
        case kImageRgba8:
          bgra[0] = pixel[2];
          bgra[1] = pixel[1];
          bgra[2] = pixel[0];
          bgra[3] = pixel[3];
          break;
        default:
          // Formats the clipboard has no layout for stay black.
          break;
      }
      std::memcpy(to, bgra, out);
    }
  }
}

}  // namespace Media
