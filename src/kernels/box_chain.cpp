// Chains of box passes run as one, in fixed tiles of the last pass: each
// tile streams its rows down from the top of its band. Every pass keeps
// only the rows its next pass still reads (a ring of 2 range + 1 rows for a
// vertical one, a batch for a horizontal one) as floats that stay in the
// cache, so only the chain's source is read and only its target written.
// A band's first rows start the passes' sums afresh. The tiles depend on
// the size alone, which keeps the bytes independent of the thread count.
// Chains that are one separable filter take the faster box_filter.cpp.
// Every pass adds its rings to a reader, so a chain runs as one only while
// they stay within kReaderBytes; a longer one runs in pieces (the context
// ends a chain before the pass that would pass it).
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kernels/bands.h"
#include "kernels/box.h"
#include "kernels/rows.h"
#include "kernels/scratch.h"

namespace Kernels {
namespace {

using Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
using Platform::Gpu::HostImage;
constexpr std::uint64_t kNotFused = Platform::Gpu::HostDeferredPass::kNotFused;

// Rows a horizontal pass makes at once (boxRows' four).
constexpr std::int64_t kBatch = 4;
// What one reader of a chain may keep: its rings for the widest tile.
constexpr std::uint64_t kReaderBytes = std::uint64_t{4} << 20;
constexpr std::int64_t kWidestTile = kTileColumns + 16;
// Source rows fetched ahead of their use.
constexpr std::int64_t kAhead = 8;

struct Size {
  std::int64_t width = 0, height = 0;
};

// The rows one stage has made, newest last: row k in slot k mod capacity.
// Each row has room on its sides for the pixels a horizontal pass reads
// beyond it, so that pass pads it in place.
struct Ring {
  std::int64_t capacity = 0, left = 0;
  std::size_t pitch = 0;   // floats per slot
  std::size_t values = 0;  // floats per row
  std::vector<float> data;

  void shape(std::int64_t rows, std::int64_t before, std::int64_t pixels, std::int64_t after) {
    capacity = rows, left = before;
    values = static_cast<std::size_t>(pixels) * 4;
    pitch = static_cast<std::size_t>(before + pixels + after) * 4;
    data.resize(static_cast<std::size_t>(capacity) * pitch);
  }
  float* row(std::int64_t k) { return data.data() + static_cast<std::size_t>(k % capacity) * pitch + left * 4; }
};

// One pass of a strip (or, without a step, the strip's source): it makes
// the columns [x0, x1) of its output, rows 0, 1, ... in order.
struct Stage {
  const BoxStep* step = nullptr;
  Size in, out;
  std::int64_t x0 = 0, x1 = 0;
  Ring rows;
  std::int64_t start = 0, made = 0;  // its first row, and the next it makes
  std::vector<float> sum, zeros;
};

// Input row k as `step` reads it: -1 when transparent.
std::int64_t inputRow(const BoxStep& step, std::int64_t k, std::int64_t height) {
  if (step.clamp) return std::clamp<std::int64_t>(k, 0, height - 1);
  return k < 0 || k >= height ? -1 : k;
}

// The stages of a chain: the source, then one for each step.
void stagesOf(const BoxStep* steps, std::size_t count, const std::vector<Size>& inputs, std::vector<Stage>& stages) {
  stages.resize(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    stages[i + 1].step = &steps[i];
    stages[i + 1].in = inputs[i];
    stages[i + 1].out = {steps[i].width, steps[i].height};
  }
  stages[0].step = nullptr;
  stages[0].in = stages[0].out = inputs[0];
}

// The ring of each stage for the columns [first, end) of the last from row
// `top` on, from the last stage back to the source: as deep and as wide as
// the next stage reads. visit(i, first, end, top, rows, before, after)
// gets the stage's columns, its first row and its ring's rows and margins.
template <typename Visit>
void shapeRings(const std::vector<Stage>& stages, std::int64_t first, std::int64_t end, std::int64_t top,
                const Visit& visit) {
  std::int64_t depth = kBatch, before = 0, after = 0;
  for (std::size_t i = stages.size(); i-- > 0;) {
    const Stage& s = stages[i];
    visit(i, first, end, top, depth + kBatch, before, after);
    if (!s.step) break;
    const BoxStep& step = *s.step;
    depth = step.vertical ? 2 * std::int64_t{step.range} + 1 : kBatch;
    if (step.vertical) top = std::clamp<std::int64_t>(top + step.first(), 0, s.in.height - 1);
    before = after = 0;
    if (!step.vertical) {
      // It reads [start, stop); the input has what lies within it.
      const std::int64_t start = first + step.first(), stop = end + step.first() + 2 * std::int64_t{step.range};
      first = std::clamp<std::int64_t>(start, 0, s.in.width - 1);
      end = std::clamp<std::int64_t>(stop, first + 1, s.in.width);
      before = first - start, after = stop - end;
    }
  }
}

// The columns of the widest tile of an image.
std::int64_t widestTile(std::int64_t width) { return std::min(kWidestTile, width); }

// What a reader of the widest tile keeps: each ring, one row more for the
// sums or the transparent row of its pass, and the row it gives.
std::uint64_t readerBytes(const std::vector<Stage>& stages) {
  const std::int64_t columns = widestTile(stages.back().out.width);
  std::uint64_t bytes = static_cast<std::uint64_t>(columns) * 4 * sizeof(std::uint16_t);
  shapeRings(stages, 0, columns, 0,
             [&](std::size_t, std::int64_t first, std::int64_t end, std::int64_t, std::int64_t rows,
                 std::int64_t before, std::int64_t after) {
               bytes += static_cast<std::uint64_t>((rows + 1) * (before + end - first + after)) * 4 * sizeof(float);
             });
  return bytes;
}

class Strip {
 public:
  Strip(const BoxStep* steps, std::size_t count, const std::vector<Size>& inputs, const HostImage& source,
        std::vector<Stage>& stages)
      : source_(source), stages_(stages) {
    stagesOf(steps, count, inputs, stages_);
  }

  // Columns [first, end) of the last pass, from row `top` on.
  void open(std::int64_t first, std::int64_t end, std::int64_t top) { shape(first, end, top); }
  // Row y of those columns as floats (4 per pixel), for y ascending; valid
  // until the next call.
  const float* row(std::int64_t y) {
    make(stages_.size() - 1, y);
    return stages_.back().rows.row(y);
  }
  std::int64_t height() const { return stages_.back().out.height; }

 private:
  void shape(std::int64_t first, std::int64_t end, std::int64_t top) {
    shapeRings(stages_, first, end, top,
               [&](std::size_t i, std::int64_t x0, std::int64_t x1, std::int64_t start, std::int64_t rows,
                   std::int64_t before, std::int64_t after) {
                 Stage& s = stages_[i];
                 s.x0 = x0, s.x1 = x1, s.start = s.made = start;
                 s.rows.shape(rows, before, x1 - x0, after);
               });
  }

  // Stage i makes rows up to and including k.
  void make(std::size_t i, std::int64_t k) {
    Stage& s = stages_[i];
    while (s.made <= k) {
      if (!s.step) {
        loadSource(s);
      } else if (s.step->vertical) {
        vertical(i);
      } else {
        horizontal(i);
      }
    }
  }

  void loadSource(Stage& s) {
    const std::int64_t y = s.made++;
    // A strip's rows lie a page apart, where the hardware stops guessing.
    if (y + kAhead < s.in.height) {
      const auto* ahead = reinterpret_cast<const char*>(source_.row(static_cast<std::uint32_t>(y + kAhead))) + s.x0 * 8;
      for (std::size_t b = 0; b < s.rows.values * 2; b += 64) __builtin_prefetch(ahead + b);
    }
    Rows::halfToFloat(reinterpret_cast<const std::uint16_t*>(source_.row(static_cast<std::uint32_t>(y))) + s.x0 * 4,
                      s.rows.row(y), s.rows.values);
  }

  // Input row k of stage i as its step reads it: null when transparent.
  float* input(std::size_t i, std::int64_t k) {
    const Stage& s = stages_[i];
    k = inputRow(*s.step, k, s.in.height);
    if (k < 0) return nullptr;
    make(i - 1, k);
    return stages_[i - 1].rows.row(k);
  }

  void vertical(std::size_t i) {
    Stage& s = stages_[i];
    const BoxStep& step = *s.step;
    const std::int64_t y = s.made++, first = step.first(), span = 2 * std::int64_t{step.range};
    const std::size_t count = s.rows.values;
    if (y == s.start) {
      s.sum.assign(count, 0.0f);
      for (std::int64_t k = y + first; k < y + first + span; ++k) {
        if (const float* p = input(i, k)) {
          for (std::size_t c = 0; c < count; ++c) s.sum[c] += p[c];
        }
      }
    }
    const float* add = input(i, y + first + span);
    Rows::slideFloat(s.sum.data(), add, input(i, y + first), step.divide, s.rows.row(y), count);
  }

  // A batch of rows, each padded in place as the pass reads it along x:
  // beyond the input's ends transparent or (clamp) its edge pixel.
  void horizontal(std::size_t i) {
    Stage& s = stages_[i];
    const BoxStep& step = *s.step;
    Ring& from = stages_[i - 1].rows;
    const std::int64_t y = s.made, rows = std::min(kBatch, s.out.height - y);
    const auto width = static_cast<std::size_t>(s.x1 - s.x0), r = static_cast<std::size_t>(step.range);
    if (s.zeros.size() != from.pitch) s.zeros.assign(from.pitch, 0.0f);
    const float* line[kBatch];
    float* target[kBatch];
    for (std::int64_t k = 0; k < rows; ++k) {
      float* p = input(i, y + k);
      line[k] = p ? pad(p, from, step.clamp) : s.zeros.data();
      target[k] = s.rows.row(y + k);
    }
    Rows::boxRows(line, target, static_cast<std::size_t>(rows), width, r, step.divide);
    s.made += rows;
  }

  // The row's sides filled; its first padded value.
  static const float* pad(float* row, const Ring& ring, bool clamp) {
    const std::size_t after = (ring.pitch / 4) - static_cast<std::size_t>(ring.left) - ring.values / 4;
    const float zero[4] = {0, 0, 0, 0};
    const float* left = clamp ? row : zero;
    const float* right = clamp ? row + ring.values - 4 : zero;
    float* start = row - ring.left * 4;
    for (float* p = start; p < row; p += 4) std::copy(left, left + 4, p);
    for (float* p = row + ring.values; p < row + ring.values + after * 4; p += 4) std::copy(right, right + 4, p);
    return start;
  }

  const HostImage& source_;
  std::vector<Stage>& stages_;
};

// What the steps may be: each writes its whole image, reads no columns
// (vertical) its input lacks, and the images are of the working format.
bool fits(const BoxStep* steps, std::size_t count, const HostImage& source, const HostImage& target,
          std::vector<Size>& inputs) {
  if (count == 0 || source.format != FORMAT_R16G16B16A16_FLOAT || target.format != FORMAT_R16G16B16A16_FLOAT ||
      source.width == 0 || source.height == 0)
    return false;
  Size in{source.width, source.height};
  for (std::size_t i = 0; i < count; ++i) {
    const BoxStep& s = steps[i];
    if (s.width != s.targetWidth || s.height != s.targetHeight || s.range < 0 || s.width == 0 || s.height == 0)
      return false;
    if (s.vertical ? s.width > in.width : s.height > in.height) return false;
    // A horizontal pass reads some column of its input for every pixel.
    if (!s.vertical && std::int64_t{s.width} - 1 + s.first() >= in.width) return false;
    inputs.push_back(in);
    in = {s.width, s.height};
  }
  return target.width == steps[count - 1].width && target.height == steps[count - 1].height;
}

// A reader's rings, kept by each thread for the next reader it opens.
struct Scratch {
  std::vector<Stage> stages;
  std::vector<std::uint16_t> row;
  std::size_t bytes() const {
    std::size_t total = heldBytes(stages) + heldBytes(row);
    for (const Stage& s : stages) total += heldBytes(s.rows.data) + heldBytes(s.sum) + heldBytes(s.zeros);
    return total;
  }
};

// What one reader of the chain keeps, with the inputs of its steps;
// kNotFused when the chain does not fit or would keep more than
// kReaderBytes.
std::uint64_t stripBytes(const BoxStep* steps, std::size_t count, const HostImage& source, const HostImage& target,
                         std::vector<Size>& inputs) {
  if (!fits(steps, count, source, target, inputs)) return kNotFused;
  std::vector<Stage> stages;
  stagesOf(steps, count, inputs, stages);
  const std::uint64_t bytes = readerBytes(stages);
  return bytes > kReaderBytes ? kNotFused : bytes;
}

class ChainReader final : public Platform::Gpu::HostRowReader {
 public:
  ChainReader(const std::vector<BoxStep>& steps, const std::vector<Size>& inputs, const HostImage& source,
              std::int64_t x0, std::int64_t x1, std::int64_t y0)
      : strip_(steps.data(), steps.size(), inputs, source, scratch_->stages),
        values_(static_cast<std::size_t>(x1 - x0) * 4) {
    strip_.open(x0, x1, y0);
    scratch_->row.resize(values_);
  }

  const std::uint16_t* row(std::uint32_t y) override {
    Rows::floatToHalf(strip_.row(y), scratch_->row.data(), values_);
    return scratch_->row.data();
  }

 private:
  Pooled<Scratch> scratch_;
  Strip strip_;
  std::size_t values_;
};

class ChainRows final : public Platform::Gpu::HostChainRows {
 public:
  ChainRows(const BoxStep* steps, std::size_t count, std::vector<Size> inputs, const HostImage& source)
      : steps_(steps, steps + count), inputs_(std::move(inputs)), source_(source) {}
  std::unique_ptr<Platform::Gpu::HostRowReader> open(std::uint32_t x0, std::uint32_t x1,
                                                     std::uint32_t y0) const override {
    return std::make_unique<ChainReader>(steps_, inputs_, source_, x0, x1, y0);
  }
  // Each pass down the columns primes its sums with 2 range rows.
  std::uint32_t reach() const override {
    std::uint32_t rows = 0;
    for (const BoxStep& s : steps_) rows += s.vertical ? 2 * static_cast<std::uint32_t>(s.range) : 0;
    return rows;
  }

 private:
  std::vector<BoxStep> steps_;
  std::vector<Size> inputs_;
  HostImage source_;
};

}  // namespace

bool runBoxChain(const BoxStep* steps, std::size_t count, const HostImage& source, const HostImage& target) {
  const std::unique_ptr<Platform::Gpu::HostChainRows> rows = boxChainRows(steps, count, source, target);
  if (!rows) return false;
  forEachTile(target.width, target.height, [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
    const std::unique_ptr<Platform::Gpu::HostRowReader> reader = rows->open(x0, x1, y0);
    for (std::uint32_t y = y0; y < y1; ++y) {
      std::memcpy(reinterpret_cast<std::uint16_t*>(target.row(y)) + std::size_t{x0} * 4, reader->row(y),
                  std::size_t{x1 - x0} * 8);
    }
  }, kTileColumns, tileRows(rows->reach()));
  return true;
}

std::unique_ptr<Platform::Gpu::HostChainRows> boxChainRows(const BoxStep* steps, std::size_t count,
                                                           const HostImage& source, const HostImage& target) {
  if (auto filter = boxFilterRows(steps, count, source, target)) return filter;
  std::vector<Size> inputs;
  if (stripBytes(steps, count, source, target, inputs) == kNotFused) return nullptr;
  return std::make_unique<ChainRows>(steps, count, std::move(inputs), source);
}

std::uint64_t boxChainBytes(const BoxStep* steps, std::size_t count, const HostImage& source,
                            const HostImage& target) {
  std::uint64_t reader =
      boxFilterBytes(steps, count, source, target, static_cast<std::uint32_t>(widestTile(target.width)));
  std::vector<Size> inputs;
  if (reader == 0) reader = stripBytes(steps, count, source, target, inputs);
  return reader == kNotFused ? kNotFused : reader * threadCount();
}

}  // namespace Kernels
