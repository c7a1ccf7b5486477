// The box passes of the shared blur: output pixel p is the mean of the
// 2 range + 1 source texels from p + first on along the pass's axis, where
// first is -2 range (expand) or -range (zero and clamp edges). Texels
// outside the source are transparent black, or with the clamp edge the
// nearest edge texel. Running sums make a pass cost the same whatever the
// radius; the pixel and the line (compute) shaders share these bodies.
#include <algorithm>
#include <vector>

#include "kernels/bands.h"
#include "kernels/blur.h"
#include "kernels/full_target.h"
#include "kernels/rows.h"
#include "platform/gpu/half.h"

namespace Kernels {
namespace {

using Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;

struct Constant {
  std::int32_t width;
  std::int32_t height;
  std::int32_t range;
  float divide;
};

struct Pass {
  bool vertical;
  bool expand;
  bool clamp;
};

// One pass from source into the area [0, width) x [0, height) of target.
struct BoxJob {
  const HostImage* source;
  const HostImage* target;
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t range;
  float divide;
  Pass pass;
  std::int32_t first() const { return pass.expand ? -2 * range : -range; }
};

const std::uint16_t* halfRow(const HostImage& image, std::uint32_t y) {
  return reinterpret_cast<const std::uint16_t*>(image.row(y));
}

// Along a row: the source row padded with what lies beyond its ends, then
// a running sum of 2 range + 1 pixels.
void horizontalRows(const BoxJob& job, std::uint32_t firstRow, std::uint32_t endRow) {
  const HostImage& src = *job.source;
  const std::int32_t r = job.range, first = job.first();
  const std::size_t padded = job.width + 2 * static_cast<std::size_t>(r);
  std::vector<float> line(padded * 4), row(std::size_t{src.width} * 4);
  std::vector<float> out(std::size_t{job.width} * 4);
  for (std::uint32_t y = firstRow; y < endRow; ++y) {
    auto* target = reinterpret_cast<std::uint16_t*>(job.target->row(y));
    std::uint32_t sy = y;
    if (y >= src.height) {
      if (!job.pass.clamp) {
        std::fill(out.begin(), out.end(), 0.0f);
        Rows::floatToHalf(out.data(), target, out.size());
        continue;
      }
      sy = src.height - 1;
    }
    Rows::halfToFloat(halfRow(src, sy), row.data(), row.size());
    for (std::size_t j = 0; j < padded; ++j) {
      std::int64_t k = static_cast<std::int64_t>(j) + first;
      if (job.pass.clamp) k = std::clamp<std::int64_t>(k, 0, src.width - 1);
      const bool inside = k >= 0 && k < static_cast<std::int64_t>(src.width);
      for (int c = 0; c < 4; ++c) line[j * 4 + c] = inside ? row[static_cast<std::size_t>(k) * 4 + c] : 0.0f;
    }
    float sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(r); ++i)
      for (int c = 0; c < 4; ++c) sum[c] += line[i * 4 + c];
    for (std::size_t x = 0; x < job.width; ++x) {
      const float* add = &line[(x + 2 * static_cast<std::size_t>(r)) * 4];
      const float* drop = &line[x * 4];
      for (int c = 0; c < 4; ++c) {
        sum[c] += add[c];
        out[x * 4 + c] = sum[c] * job.divide;
        sum[c] -= drop[c];
      }
    }
    Rows::floatToHalf(out.data(), target, out.size());
  }
}

// Down a strip of columns: a running sum of whole source rows.
void verticalStrip(const BoxJob& job, std::uint32_t x0, std::uint32_t x1) {
  const HostImage& src = *job.source;
  const std::int32_t r = job.range, first = job.first();
  const std::size_t count = std::size_t{x1 - x0} * 4;
  std::vector<float> sum(count, 0.0f);
  // Row k of the source as the pass reads it; null: transparent.
  const auto sourceRow = [&](std::int64_t k) -> const std::uint16_t* {
    if (job.pass.clamp) k = std::clamp<std::int64_t>(k, 0, src.height - 1);
    if (k < 0 || k >= static_cast<std::int64_t>(src.height)) return nullptr;
    return halfRow(src, static_cast<std::uint32_t>(k)) + std::size_t{x0} * 4;
  };
  for (std::int64_t k = first; k < first + 2 * r; ++k) {
    if (const std::uint16_t* row = sourceRow(k)) Rows::addHalf(sum.data(), row, count);
  }
  for (std::uint32_t y = 0; y < job.height; ++y) {
    if (const std::uint16_t* row = sourceRow(std::int64_t{y} + first + 2 * r)) Rows::addHalf(sum.data(), row, count);
    Rows::scaleToHalf(sum.data(), job.divide, reinterpret_cast<std::uint16_t*>(job.target->row(y)) + std::size_t{x0} * 4,
                      count);
    if (const std::uint16_t* row = sourceRow(std::int64_t{y} + first)) Rows::subtractHalf(sum.data(), row, count);
  }
}

// Columns go in strips of this many pixels, so that no band restarts the
// running sum of a column.
constexpr std::uint32_t kStripPixels = 128;

void runBox(const BoxJob& job) {
  if (job.pass.vertical) {
    const std::uint32_t strips = (job.width + kStripPixels - 1) / kStripPixels;
    forEachBand(0, strips, [&](std::uint32_t first, std::uint32_t end) {
      for (std::uint32_t s = first; s < end; ++s)
        verticalStrip(job, s * kStripPixels, std::min(job.width, (s + 1) * kStripPixels));
    }, 1);
  } else {
    forEachBand(0, job.height, [&](std::uint32_t first, std::uint32_t end) { horizontalRows(job, first, end); });
  }
}

// What both shader forms need: working-format images and a pass that never
// reads columns (vertical) or rows (horizontal) the source lacks.
bool fits(const HostImage& source, const HostImage& target, std::uint32_t width, std::uint32_t height,
          const Constant& c, const Pass& pass) {
  if (!source || !target || source.format != FORMAT_R16G16B16A16_FLOAT || target.format != FORMAT_R16G16B16A16_FLOAT)
    return false;
  if (c.range < 0 || width > target.width || height > target.height) return false;
  return !pass.vertical || width <= source.width;
}

template <bool Vertical, bool Expand, bool Clamp>
struct BoxKernel {
  static constexpr Pass kPass{Vertical, Expand, Clamp};

  static bool acceptsDraw(const HostDraw& draw) {
    if (!isFullTargetQuad(draw) || draw.blend.renderTarget[0].blendEnable || draw.left != 0 || draw.top != 0)
      return false;
    const Constant c = constantOf<Constant>(draw.psConstants[0]);
    return fits(draw.resources[0], draw.targets[0], draw.right, draw.bottom, c, kPass);
  }
  static void runDraw(const HostDraw& draw) {
    const Constant c = constantOf<Constant>(draw.psConstants[0]);
    runBox({&draw.resources[0], &draw.targets[0], draw.right, draw.bottom, c.range, c.divide, kPass});
  }

  // The line shaders write [0, width) x [0, height) of the constants, cut
  // to the target.
  static std::uint32_t side(std::int32_t constant, std::uint32_t target) {
    return std::min(static_cast<std::uint32_t>(std::max(constant, 0)), target);
  }
  static bool acceptsDispatch(const HostDispatch& dispatch) {
    const Constant c = constantOf<Constant>(dispatch.constants[0]);
    const HostImage& target = dispatch.uavs[0];
    // Each group walks 64 lines; the lines the dispatch leaves out stay.
    const std::uint64_t lines = std::uint64_t{Vertical ? dispatch.groups[0] : dispatch.groups[1]} * 64;
    const std::uint32_t across = Vertical ? side(c.width, target.width) : side(c.height, target.height);
    return lines >= across && fits(dispatch.resources[0], target, side(c.width, target.width),
                                   side(c.height, target.height), c, kPass);
  }
  static void runDispatch(const HostDispatch& dispatch) {
    const Constant c = constantOf<Constant>(dispatch.constants[0]);
    const HostImage& target = dispatch.uavs[0];
    runBox({&dispatch.resources[0], &target, side(c.width, target.width), side(c.height, target.height), c.range,
            c.divide, kPass});
  }

  static constexpr Platform::Gpu::HostKernel kKernel{&acceptsDraw, &runDraw, &acceptsDispatch, &runDispatch};
};

}  // namespace

const Platform::Gpu::HostKernel& blurVerticalExpand() { return BoxKernel<true, true, false>::kKernel; }
const Platform::Gpu::HostKernel& blurHorizontalExpand() { return BoxKernel<false, true, false>::kKernel; }
const Platform::Gpu::HostKernel& blurVerticalZero() { return BoxKernel<true, false, false>::kKernel; }
const Platform::Gpu::HostKernel& blurHorizontalZero() { return BoxKernel<false, false, false>::kKernel; }
const Platform::Gpu::HostKernel& blurVerticalClamp() { return BoxKernel<true, false, true>::kKernel; }
const Platform::Gpu::HostKernel& blurHorizontalClamp() { return BoxKernel<false, false, true>::kKernel; }

}  // namespace Kernels
