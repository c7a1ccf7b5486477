// Chains of box passes run as one: the last pass's rows go in fixed bands;
// for each band every pass computes just the rows the next one reads, in
// buffers of floats that stay in the cache, so only the chain's source is
// read and only its target written. A band's running sums start afresh,
// which keeps the bytes independent of the thread count.
#include <algorithm>
#include <vector>

#include "kernels/bands.h"
#include "kernels/box.h"
#include "kernels/rows.h"

namespace Kernels {
namespace {

using Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
using Platform::Gpu::HostImage;

// Output rows of the chain's last pass per band: long enough that the rows
// the passes before it add at the band's edges cost little.
constexpr std::uint32_t kChainBand = 48;

struct Size {
  std::int64_t width = 0, height = 0;
};

// Rows [first, end) of one pass's output (or of the source), as floats.
struct Band {
  std::int64_t first = 0, end = 0;
  std::size_t pitch = 0;  // floats per row
  std::vector<float> data;

  void shape(std::int64_t from, std::int64_t to, std::int64_t width) {
    first = from, end = std::max(from, to), pitch = static_cast<std::size_t>(width) * 4;
    data.resize(static_cast<std::size_t>(end - first) * pitch);
  }
  float* row(std::int64_t y) { return data.data() + static_cast<std::size_t>(y - first) * pitch; }
};

// The rows of an input of `height` rows that `step` reads for its output
// rows [from, to).
std::pair<std::int64_t, std::int64_t> rowsRead(const BoxStep& step, std::int64_t from, std::int64_t to,
                                               std::int64_t height) {
  std::int64_t lo = from, hi = to;
  if (step.vertical) lo += step.first(), hi += step.first() + 2 * step.range;
  if (step.clamp) return {std::clamp<std::int64_t>(lo, 0, height - 1), std::clamp<std::int64_t>(hi - 1, 0, height - 1) + 1};
  lo = std::max<std::int64_t>(lo, 0), hi = std::min(hi, height);
  return {lo, std::max(lo, hi)};
}

// Input row k as `step` reads it: null when transparent.
const float* inputRow(const BoxStep& step, Band& input, std::int64_t k, std::int64_t height) {
  if (step.clamp) k = std::clamp<std::int64_t>(k, 0, height - 1);
  if (k < 0 || k >= height) return nullptr;
  return input.row(k);
}

void vertical(const BoxStep& step, Band& input, Size in, Band& out, std::vector<float>& sum) {
  const std::size_t count = std::size_t{step.width} * 4;
  const std::int64_t first = step.first(), span = 2 * std::int64_t{step.range};
  sum.assign(count, 0.0f);
  for (std::int64_t k = out.first + first; k < out.first + first + span; ++k) {
    if (const float* p = inputRow(step, input, k, in.height)) {
      for (std::size_t i = 0; i < count; ++i) sum[i] += p[i];
    }
  }
  for (std::int64_t y = out.first; y < out.end; ++y) {
    Rows::slideFloat(sum.data(), inputRow(step, input, y + first + span, in.height),
                     inputRow(step, input, y + first, in.height), step.divide, out.row(y), count);
  }
}

// Row `row` (width pixels) padded as the pass reads it along x from pixel
// `first` on: beyond its ends transparent or (clamp) its edge pixel.
void padded(const float* row, std::int64_t width, std::int64_t first, std::size_t count, bool clamp, float* line) {
  const auto n = static_cast<std::int64_t>(count);
  const std::int64_t inFirst = std::clamp<std::int64_t>(-first, 0, n);
  const std::int64_t inEnd = std::clamp<std::int64_t>(width - first, inFirst, n);
  std::copy(row + (inFirst + first) * 4, row + (inEnd + first) * 4, line + inFirst * 4);
  const float zero[4] = {0, 0, 0, 0};
  const float* left = clamp ? row : zero;
  const float* right = clamp ? row + (width - 1) * 4 : zero;
  for (std::int64_t j = 0; j < inFirst; ++j) std::copy(left, left + 4, line + j * 4);
  for (std::int64_t j = inEnd; j < n; ++j) std::copy(right, right + 4, line + j * 4);
}

void horizontal(const BoxStep& step, Band& input, Size in, Band& out, std::vector<float>& lines) {
  const std::size_t r = static_cast<std::size_t>(step.range);
  const std::size_t count = step.width + 2 * r;
  lines.resize(4 * count * 4);
  for (std::int64_t y = out.first; y < out.end; y += 4) {
    const auto rows = static_cast<std::size_t>(std::min<std::int64_t>(4, out.end - y));
    const float* line[4];
    float* target[4];
    for (std::size_t k = 0; k < rows; ++k) {
      float* l = lines.data() + k * count * 4;
      if (const float* p = inputRow(step, input, y + static_cast<std::int64_t>(k), in.height)) {
        padded(p, in.width, step.first(), count, step.clamp, l);
      } else {
        std::fill(l, l + count * 4, 0.0f);
      }
      line[k] = l;
      target[k] = out.row(y + static_cast<std::int64_t>(k));
    }
    Rows::boxRows(line, target, rows, step.width, r, step.divide);
  }
}

// What the steps may be: each writes its whole image, reads no columns
// (vertical) its input lacks, and the images are of the working format.
bool fits(const BoxStep* steps, std::size_t count, const HostImage& source, const HostImage& target,
          std::vector<Size>& inputs) {
  if (count == 0 || source.format != FORMAT_R16G16B16A16_FLOAT || target.format != FORMAT_R16G16B16A16_FLOAT)
    return false;
  Size in{source.width, source.height};
  for (std::size_t i = 0; i < count; ++i) {
    const BoxStep& s = steps[i];
    if (s.width != s.targetWidth || s.height != s.targetHeight || s.range < 0 || s.width == 0 || s.height == 0)
      return false;
    if (s.vertical && s.width > in.width) return false;
    inputs.push_back(in);
    in = {s.width, s.height};
  }
  return target.width == steps[count - 1].width && target.height == steps[count - 1].height;
}

}  // namespace

bool runBoxChain(const BoxStep* steps, std::size_t count, const HostImage& source, const HostImage& target) {
  std::vector<Size> inputs;
  if (!fits(steps, count, source, target, inputs)) return false;
  forEachBand(0, target.height, [&](std::uint32_t y0, std::uint32_t y1) {
    // bands[i + 1]: rows of step i's output; bands[0]: of the source. Kept
    // by each thread, so that a frame's bands reuse the same memory.
    thread_local std::vector<Band> bands;
    thread_local std::vector<float> scratch;
    bands.resize(std::max(bands.size(), count + 1));
    std::int64_t from = y0, to = y1;
    bands[count].shape(from, to, steps[count - 1].width);
    for (std::size_t i = count; i-- > 0;) {
      std::tie(from, to) = rowsRead(steps[i], from, to, inputs[i].height);
      bands[i].shape(from, to, inputs[i].width);
    }
    Band& src = bands[0];
    for (std::int64_t y = src.first; y < src.end; ++y) {
      Rows::halfToFloat(reinterpret_cast<const std::uint16_t*>(source.row(static_cast<std::uint32_t>(y))),
                        src.row(y), src.pitch);
    }
    for (std::size_t i = 0; i < count; ++i) {
      (steps[i].vertical ? vertical : horizontal)(steps[i], bands[i], inputs[i], bands[i + 1], scratch);
    }
    Band& out = bands[count];
    for (std::int64_t y = out.first; y < out.end; ++y) {
      Rows::floatToHalf(out.row(y), reinterpret_cast<std::uint16_t*>(target.row(static_cast<std::uint32_t>(y))),
                        out.pitch);
    }
  }, kChainBand);
  return true;
}

}  // namespace Kernels
