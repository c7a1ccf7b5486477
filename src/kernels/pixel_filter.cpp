#include "kernels/pixel_filter.h"

#include "kernels/rows.h"

namespace Kernels {

void loadRow(const HostImage& image, std::int64_t y, std::int64_t x0, std::int64_t x1, float* out) {
  if (x1 <= x0) return;
  const std::int64_t lo = std::max<std::int64_t>(x0, 0);
  const std::int64_t hi = image ? std::min<std::int64_t>(x1, image.width) : 0;
  if (!image || y < 0 || y >= image.height || hi <= lo) {
    std::fill(out, out + (x1 - x0) * 4, 0.0f);
    return;
  }
  std::fill(out, out + (lo - x0) * 4, 0.0f);
  std::fill(out + (hi - x0) * 4, out + (x1 - x0) * 4, 0.0f);
  const std::int64_t from = lo, to = hi;
  float* at = out + (from - x0) * 4;
  const auto row = static_cast<std::uint32_t>(y);
  if (image.format == Platform::Gpu::FORMAT_R16G16B16A16_FLOAT) {
    Rows::halfToFloat(reinterpret_cast<const std::uint16_t*>(image.row(row)) + from * 4, at,
                      static_cast<std::size_t>(to - from) * 4);
    return;
  }
  for (std::int64_t x = from; x < to; ++x, at += 4) loadTexel(image, static_cast<std::uint32_t>(x), row, at);
}

bool fitsFilter(const HostDraw& draw) {
  for (const HostImage& image : draw.resources) {
    if (image && !knownFormat(image.format)) return false;
  }
  return !usesSecondSource(draw);
}

}  // namespace Kernels
