// The box passes of the shared blur: output pixel p is the mean of the
// 2 range + 1 source texels from p + first on along the pass's axis, where
// first is -2 range (expand, its output centred on the source: a cut
// output keeps the middle) or -range (zero and clamp edges). Texels
// outside the source are transparent black, or with the clamp edge the
// nearest edge texel. Running sums make a pass cost the same whatever the
// radius; the pixel and the line (compute) shaders share these bodies.
#include <algorithm>
#include <vector>

#include "kernels/bands.h"
#include "kernels/blur.h"
#include "kernels/box.h"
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
  BoxStep step;
  std::uint32_t width() const { return step.width; }
  std::uint32_t height() const { return step.height; }
};

const std::uint16_t* halfRow(const HostImage& image, std::uint32_t y) {
  return reinterpret_cast<const std::uint16_t*>(image.row(y));
}

// Source row sy as the pass reads it along x: pixels first ... first +
// count - 1, what lies beyond the row's ends transparent or (clamp) its
// edge pixel, as floats.
void paddedLine(const HostImage& src, std::uint32_t sy, std::int64_t first, std::size_t count, bool clamp,
                float* line) {
  const std::int64_t width = src.width;
  const std::uint16_t* row = halfRow(src, sy);
  const std::int64_t inFirst = std::clamp<std::int64_t>(-first, 0, static_cast<std::int64_t>(count));
  const std::int64_t inEnd = std::clamp<std::int64_t>(width - first, inFirst, static_cast<std::int64_t>(count));
  if (inEnd > inFirst) {
    Rows::halfToFloat(row + (inFirst + first) * 4, line + inFirst * 4, static_cast<std::size_t>(inEnd - inFirst) * 4);
  }
  float left[4] = {0, 0, 0, 0}, right[4] = {0, 0, 0, 0};
  if (clamp) {
    Rows::halfToFloat(row, left, 4);
    Rows::halfToFloat(row + (width - 1) * 4, right, 4);
  }
  for (std::int64_t j = 0; j < inFirst; ++j) std::copy(left, left + 4, line + j * 4);
  for (std::int64_t j = inEnd; j < static_cast<std::int64_t>(count); ++j) std::copy(right, right + 4, line + j * 4);
}

// Along rows, four at a time: each padded with what lies beyond its ends,
// then a running sum of 2 range + 1 pixels.
void horizontalRows(const BoxJob& job, std::uint32_t firstRow, std::uint32_t endRow) {
  const HostImage& src = *job.source;
  const std::size_t r = static_cast<std::size_t>(job.step.range);
  const std::size_t padded = job.width() + 2 * r;
  std::vector<float> lines(4 * padded * 4), outs(4 * std::size_t{job.width()} * 4);
  for (std::uint32_t y = firstRow; y < endRow; y += 4) {
    const std::uint32_t rows = std::min<std::uint32_t>(4, endRow - y);
    const float* line[4];
    float* out[4];
    for (std::uint32_t k = 0; k < rows; ++k) {
      float* l = lines.data() + k * padded * 4;
      line[k] = l;
      out[k] = outs.data() + k * std::size_t{job.width()} * 4;
      const std::uint32_t sy = y + k;
      if (sy < src.height || job.step.clamp) {
        paddedLine(src, std::min(sy, src.height - 1), job.step.first(), padded, job.step.clamp, l);
      } else {
        std::fill(l, l + padded * 4, 0.0f);
      }
    }
    Rows::boxRows(line, out, rows, job.width(), r, job.step.divide);
    for (std::uint32_t k = 0; k < rows; ++k)
      Rows::floatToHalf(out[k], reinterpret_cast<std::uint16_t*>(job.target->row(y + k)), std::size_t{job.width()} * 4);
  }
}

// Down a strip of columns: a running sum of whole source rows.
void verticalStrip(const BoxJob& job, std::uint32_t x0, std::uint32_t x1) {
  const HostImage& src = *job.source;
  const std::int32_t r = job.step.range, first = job.step.first();
  const std::size_t count = std::size_t{x1 - x0} * 4;
  std::vector<float> sum(count, 0.0f);
  // Row k of the source as the pass reads it; null: transparent.
  const auto sourceRow = [&](std::int64_t k) -> const std::uint16_t* {
    if (job.step.clamp) k = std::clamp<std::int64_t>(k, 0, src.height - 1);
    if (k < 0 || k >= static_cast<std::int64_t>(src.height)) return nullptr;
    return halfRow(src, static_cast<std::uint32_t>(k)) + std::size_t{x0} * 4;
  };
  for (std::int64_t k = first; k < first + 2 * r; ++k) {
    if (const std::uint16_t* row = sourceRow(k)) Rows::addHalf(sum.data(), row, count);
  }
  for (std::uint32_t y = 0; y < job.height(); ++y) {
    auto* out = reinterpret_cast<std::uint16_t*>(job.target->row(y)) + std::size_t{x0} * 4;
    Rows::slideHalf(sum.data(), sourceRow(std::int64_t{y} + first + 2 * r), sourceRow(std::int64_t{y} + first),
                    job.step.divide, out, count);
  }
}

// Columns go in strips of this many pixels, so that no band restarts the
// running sum of a column.
constexpr std::uint32_t kStripPixels = 128;

void runJob(const BoxJob& job) {
  if (job.step.vertical) {
    const std::uint32_t strips = (job.width() + kStripPixels - 1) / kStripPixels;
    forEachBand(0, strips, [&](std::uint32_t first, std::uint32_t end) {
      for (std::uint32_t s = first; s < end; ++s)
        verticalStrip(job, s * kStripPixels, std::min(job.width(), (s + 1) * kStripPixels));
    }, 1);
  } else {
    forEachBand(0, job.height(), [&](std::uint32_t first, std::uint32_t end) { horizontalRows(job, first, end); });
  }
}

// A box pass that waits for its target's first use, so that the passes of
// one blur run as one chain.
class DeferredBox final : public Platform::Gpu::HostDeferredPass {
 public:
  explicit DeferredBox(const BoxStep& step) : step_(step) {}
  void run(const HostImage& source, const HostImage& target) const override { runBox(step_, source, target); }
  bool runChain(const HostDeferredPass* const* chain, std::size_t count, const HostImage& source,
                const HostImage& target, Platform::Gpu::HostThreads threads) const override {
    std::vector<BoxStep> steps;
    const OneThread alone(threads == Platform::Gpu::HostThreads::One);
    return stepsOf(chain, count, steps) && runBoxChain(steps.data(), steps.size(), source, target);
  }
  std::uint64_t chainBytes(const HostDeferredPass* const* chain, std::size_t count, const HostImage& source,
                           const HostImage& target) const override {
    std::vector<BoxStep> steps;
    return stepsOf(chain, count, steps) ? boxChainBytes(steps.data(), steps.size(), source, target) : kNotFused;
  }
  std::unique_ptr<Platform::Gpu::HostChainRows> chainRows(const HostDeferredPass* const* chain, std::size_t count,
                                                          const HostImage& source,
                                                          const HostImage& target) const override {
    std::vector<BoxStep> steps;
    return stepsOf(chain, count, steps) ? boxChainRows(steps.data(), steps.size(), source, target) : nullptr;
  }

 private:
  static bool stepsOf(const HostDeferredPass* const* chain, std::size_t count, std::vector<BoxStep>& steps) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto* box = dynamic_cast<const DeferredBox*>(chain[i]);
      if (!box) return false;
      steps.push_back(box->step_);
    }
    return true;
  }

  BoxStep step_;
};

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

  static BoxStep stepOf(const Constant& c, std::uint32_t width, std::uint32_t height, const HostImage& source,
                        const HostImage& target) {
    const std::int64_t added = Vertical ? std::int64_t{height} - source.height : std::int64_t{width} - source.width;
    return {Vertical,      Expand,       Clamp, c.range, c.divide, width, height, target.width, target.height,
            static_cast<std::int32_t>(-(added >> 1))};
  }

  static bool acceptsDraw(const HostDraw& draw) {
    if (!isFullTargetQuad(draw) || draw.blend.renderTarget[0].blendEnable || draw.left != 0 || draw.top != 0)
      return false;
    const Constant c = constantOf<Constant>(draw.psConstants[0]);
    return fits(draw.resources[0], draw.targets[0], draw.right, draw.bottom, c, kPass);
  }
  static BoxStep drawStep(const HostDraw& draw) {
    return stepOf(constantOf<Constant>(draw.psConstants[0]), draw.right, draw.bottom, draw.resources[0],
                  draw.targets[0]);
  }
  static void runDraw(const HostDraw& draw) { runBox(drawStep(draw), draw.resources[0], draw.targets[0]); }
  static std::unique_ptr<Platform::Gpu::HostDeferredPass> deferDraw(const HostDraw& draw) {
    return std::make_unique<DeferredBox>(drawStep(draw));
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
  static BoxStep dispatchStep(const HostDispatch& dispatch) {
    const Constant c = constantOf<Constant>(dispatch.constants[0]);
    const HostImage& target = dispatch.uavs[0];
    return stepOf(c, side(c.width, target.width), side(c.height, target.height), dispatch.resources[0], target);
  }
  static void runDispatch(const HostDispatch& dispatch) {
    runBox(dispatchStep(dispatch), dispatch.resources[0], dispatch.uavs[0]);
  }
  static std::unique_ptr<Platform::Gpu::HostDeferredPass> deferDispatch(const HostDispatch& dispatch) {
    return std::make_unique<DeferredBox>(dispatchStep(dispatch));
  }

  static constexpr Platform::Gpu::HostKernel kKernel{&acceptsDraw, &runDraw, &acceptsDispatch, &runDispatch,
                                                     &deferDraw, &deferDispatch};
};

}  // namespace

void runBox(const BoxStep& step, const HostImage& source, const HostImage& target) {
  runJob({&source, &target, step});
}

const Platform::Gpu::HostKernel& blurVerticalExpand() { return BoxKernel<true, true, false>::kKernel; }
const Platform::Gpu::HostKernel& blurHorizontalExpand() { return BoxKernel<false, true, false>::kKernel; }
const Platform::Gpu::HostKernel& blurVerticalZero() { return BoxKernel<true, false, false>::kKernel; }
const Platform::Gpu::HostKernel& blurHorizontalZero() { return BoxKernel<false, false, false>::kKernel; }
const Platform::Gpu::HostKernel& blurVerticalClamp() { return BoxKernel<true, false, true>::kKernel; }
const Platform::Gpu::HostKernel& blurHorizontalClamp() { return BoxKernel<false, false, true>::kKernel; }

}  // namespace Kernels
