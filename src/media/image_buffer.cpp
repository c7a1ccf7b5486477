#include "media/image_buffer.h"

#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
    case kImageBgrx8:
    case 41: return 4;  // R32_FLOAT, read back from single-channel targets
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

// Byte shuffles over 16 bytes: each output byte takes the input byte the
// mask names, or 0 for -1. `inStep` input bytes become `outStep` output
// bytes per group; groups run while a whole 16-byte load and store stay
// inside the row buffers, the rest goes byte by byte the same way.
struct Shuffle {
  std::int8_t mask[16];
  std::size_t inStep, outStep;
};

#if defined(__x86_64__)
__attribute__((target("ssse3"))) std::size_t shuffleVector(const Shuffle& shuffle, const std::uint8_t* in,
                                                           std::size_t inBytes, std::uint8_t* out,
                                                           std::size_t outBytes, std::size_t groups) {
  const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle.mask));
  std::size_t g = 0;
  for (; g < groups && g * shuffle.inStep + 16 <= inBytes && g * shuffle.outStep + 16 <= outBytes; ++g) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + g * shuffle.inStep));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g * shuffle.outStep), _mm_shuffle_epi8(v, mask));
  }
  return g;
}

bool haveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}
#endif

// Shuffles `groups` groups from in to out; inBytes and outBytes bound what
// may be read and written (the rows with their padding).
void shuffleRow(const Shuffle& shuffle, const std::uint8_t* in, std::size_t inBytes, std::uint8_t* out,
                std::size_t outBytes, std::size_t groups) {
  std::size_t g = 0;
#if defined(__x86_64__)
  if (haveSsse3()) g = shuffleVector(shuffle, in, inBytes, out, outBytes, groups);
#endif
  for (; g < groups; ++g) {
    const std::uint8_t* from = in + g * shuffle.inStep;
    std::uint8_t* to = out + g * shuffle.outStep;
    for (std::size_t i = 0; i < shuffle.outStep; ++i) to[i] = shuffle.mask[i] < 0 ? 0 : from[shuffle.mask[i]];
  }
}

// B, G, R to B, G, R, 0 and back, four pixels a group.
constexpr Shuffle kBgrToBgrx{{0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1}, 12, 16};
constexpr Shuffle kBgrxToBgr{{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1}, 16, 12};
// Three 16-bit values to four (the fourth 0) and back, two pixels a group.
constexpr Shuffle kYc48ToImage{{0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1}, 12, 16};
constexpr Shuffle kImageToYc48{{0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1}, 16, 12};
// Two (Y, U, V, x) pixels to Y0, U0, Y1, V0; two pairs a group.
constexpr Shuffle kYuvxToYuy2{{0, 1, 4, 2, 8, 9, 12, 10, -1, -1, -1, -1, -1, -1, -1, -1}, 16, 8};

}  // namespace

std::uint32_t imageBytesPerPixel(std::uint32_t format) { return bytesPerPixel(format); }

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
  // RGB with a negative height is stored top row first, else bottom row first.
  const bool topDown = header.biCompression == 0 && header.biHeight < 0;
  const std::int64_t rows = topDown ? -std::int64_t{header.biHeight} : header.biHeight;
  const auto rgbRow = [&](std::uint32_t y) { return dib + (topDown ? y : height - 1 - y) * stride; };
  // A header of another size than the image would read or write past the
  // rows; it is refused like a format that does not match.
  const bool sized =
      bits != nullptr && header.biWidth == static_cast<std::int32_t>(width) && rows == std::int64_t{height};
  if (sized && bitCount == 16 && format == kImageYuy2) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dib + y * stride, stride);
  } else if (sized && bitCount == 24 && format == kImageBgrx8) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = rgbRow(y);
      std::uint8_t* to = row(y);
      const std::size_t groups = width / 4;
      shuffleRow(kBgrToBgrx, from, stride, to, pitch, groups);
      for (std::uint32_t x = static_cast<std::uint32_t>(groups * 4); x < width; ++x) {
        to[x * 4] = from[x * 3];
        to[x * 4 + 1] = from[x * 3 + 1];
        to[x * 4 + 2] = from[x * 3 + 2];
        to[x * 4 + 3] = 0;
      }
    }
  } else if (sized && bitCount == 32 && format == kImageBgra8) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(row(y), rgbRow(y), std::size_t{width} * 4);
  } else if (sized && bitCount == 48 && format == kImageYc48) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = dib + y * stride;
      std::uint8_t* to = row(y);
      const std::size_t groups = width / 2;
      shuffleRow(kYc48ToImage, from, stride, to, pitch, groups);
      for (std::uint32_t x = static_cast<std::uint32_t>(groups * 2); x < width; ++x) {
        std::memcpy(to + x * 8, from + x * 6, 6);
        to[x * 8 + 6] = 0;
        to[x * 8 + 7] = 0;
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
      // The vector stores reach 4 bytes past each group; only whole pixels
      // of the row are written at its end.
      const std::size_t groups = width / 4;
      shuffleRow(kBgrxToBgr, from, pitch, to, width * std::size_t{3}, groups);
      for (std::uint32_t x = static_cast<std::uint32_t>(groups * 4); x < width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
    }
  } else if (bitCount == 32 && format == kImageBgra8) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(dib + y * stride, row(height - 1 - y), std::size_t{width} * 4);
  } else if (bitCount == 48 && format == kImageYc48) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = row(y);
      std::uint8_t* to = dib + y * stride;
      const std::size_t groups = width / 2;
      shuffleRow(kImageToYc48, from, pitch, to, width * std::size_t{6}, groups);
      for (std::uint32_t x = static_cast<std::uint32_t>(groups * 2); x < width; ++x) std::memcpy(to + x * 6, from + x * 8, 6);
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
    // Two whole pairs a group; the source row ends at width × 4 bytes.
    const std::size_t groups = width / 4;
    shuffleRow(kYuvxToYuy2, in, std::size_t{width} * 4, out, pitch, groups);
    in += groups * 16;
    out += groups * 8;
    for (std::uint32_t p = static_cast<std::uint32_t>(groups * 2); p < pairs; ++p, in += 8, out += 4) {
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
  System::checkHresult(hr, "target->CreateBitmap", "Media::ImageBuffer::createRenderTargetBitmap");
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
