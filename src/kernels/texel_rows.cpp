#include "kernels/texel_rows.h"

#include <algorithm>
#include <cstring>

#include "kernels/output_merger.h"
#include "kernels/pixel_rows.h"
#include "kernels/rows.h"
#include "kernels/texels.h"

namespace Kernels {
namespace {

using namespace Platform::Gpu;

// Texels [x0, x1) of row y, all inside the image.
void convertSpan(const HostImage& image, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float* out) {
  const std::uint8_t* row = image.row(y);
  const std::size_t n = x1 - x0;
  switch (image.format) {
    case FORMAT_R16G16B16A16_FLOAT:
      Rows::halfToFloat(reinterpret_cast<const std::uint16_t*>(row) + std::size_t{x0} * 4, out, n * 4);
      return;
    case FORMAT_R32G32B32A32_FLOAT: std::memcpy(out, row + std::size_t{x0} * 16, n * 16); return;
    case FORMAT_R8G8B8A8_UNORM:
    case FORMAT_G8R8_G8B8_UNORM: PixelRows::unorm8ToFloat(row + std::size_t{x0} * 4, out, n * 4); return;
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8X8_UNORM:
      PixelRows::bgra8ToFloat(row + std::size_t{x0} * 4, out, n, image.format == FORMAT_B8G8R8X8_UNORM);
      return;
    case FORMAT_R16G16B16A16_UNORM:
      PixelRows::unorm16ToFloat(reinterpret_cast<const std::uint16_t*>(row) + std::size_t{x0} * 4, out, n * 4);
      return;
    case FORMAT_R16G16B16A16_SNORM:
      PixelRows::snorm16ToFloat(reinterpret_cast<const std::int16_t*>(row) + std::size_t{x0} * 4, out, n * 4);
      return;
    default:
      for (std::uint32_t x = x0; x < x1; ++x) loadTexel(image, x, y, out + std::size_t{x - x0} * 4);
  }
}

void fill(float* out, std::size_t pixels, const float texel[4]) {
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out + i * 4, texel, 16);
}

}  // namespace

bool rowReadable(const HostImage& image) {
  return !image || knownFormat(image.format) || image.format == FORMAT_G8R8_G8B8_UNORM;
}

void loadRow(const HostImage& image, std::int64_t x0, std::int64_t y, std::uint32_t count, Outside outside,
             float* out) {
  static const float kZero[4] = {0, 0, 0, 0};
  const auto width = static_cast<std::int64_t>(image.width), height = static_cast<std::int64_t>(image.height);
  const bool clamp = outside == Outside::Clamp;
  if (!image || width == 0 || height == 0 || (!clamp && (y < 0 || y >= height))) {
    std::fill(out, out + std::size_t{count} * 4, 0.0f);
    return;
  }
  const auto row = static_cast<std::uint32_t>(std::clamp<std::int64_t>(y, 0, height - 1));
  const std::int64_t end = x0 + count;
  const std::int64_t a = std::clamp<std::int64_t>(x0, 0, width), b = std::clamp<std::int64_t>(end, 0, width);
  if (a < b) convertSpan(image, row, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), out + (a - x0) * 4);
  float first[4], last[4];
  if (clamp) {
    loadTexel(image, 0, row, first);
    loadTexel(image, static_cast<std::uint32_t>(width - 1), row, last);
  }
  // Before the image (x < 0), then beyond it (x >= width).
  const std::int64_t left = std::clamp<std::int64_t>(-x0, 0, count);
  fill(out, static_cast<std::size_t>(left), clamp ? first : kZero);
  const std::int64_t right = std::clamp<std::int64_t>(std::max(x0, width), x0, end);
  fill(out + (right - x0) * 4, static_cast<std::size_t>(end - right), clamp ? last : kZero);
}

void storeRow(const HostDraw& draw, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, const float* colour) {
  const HostImage& target = draw.targets[0];
  const Platform::Gpu::RenderTargetBlendDesc& rt = draw.blend.renderTarget[0];
  if (!rt.blendEnable && (rt.renderTargetWriteMask & 15) == 15 && x0 < x1) {
    std::uint8_t* row = target.row(y);
    const std::size_t count = std::size_t{x1 - x0} * 4;
    switch (target.format) {
      case FORMAT_R8G8B8A8_UNORM: PixelRows::floatToUnorm8(colour, row + std::size_t{x0} * 4, count); return;
      case FORMAT_B8G8R8A8_UNORM:
      case FORMAT_B8G8R8X8_UNORM: PixelRows::floatToBgra8(colour, row + std::size_t{x0} * 4, x1 - x0); return;
      case FORMAT_R16G16B16A16_UNORM:
        PixelRows::floatToUnorm16(colour, reinterpret_cast<std::uint16_t*>(row) + std::size_t{x0} * 4, count);
        return;
      case FORMAT_R16G16B16A16_SNORM:
        PixelRows::floatToSnorm16(colour, reinterpret_cast<std::int16_t*>(row) + std::size_t{x0} * 4, count);
        return;
      default: break;
    }
  }
  mergeRow(draw, 0, y, x0, x1, colour);
}

}  // namespace Kernels
