// A chain of box passes that each expand what they blur, over transparent
// surroundings, is one separable filter: the passes along y sum to a
// filter down columns, those along x to one along rows, whatever their
// order. One or two passes per axis are running sums of that order (the
// second sums the first's differences again), so a row costs four taps of
// the source whatever the ranges, and no image between the passes exists.
// Rows are made in blocks of eight, down the columns and then along the
// rows (running_sums.h).
//
// A reader may start at any row: its sums down the columns start as
// weighted sums of the rows above, which costs a multiply-add a row
// instead of the four taps of a running step. Sums that start afresh for
// every tile also keep the float error of running sums from growing down
// the whole image.
#include <algorithm>
#include <memory>
#include <vector>

#include "kernels/box.h"
#include "kernels/running_sums.h"
#include "kernels/scratch.h"

namespace Kernels {
namespace {

using Platform::Gpu::FORMAT_R16G16B16A16_FLOAT;
using Platform::Gpu::HostImage;

// The passes along one axis: their widths (2 range + 1), at most two.
struct Axis {
  std::size_t order = 0;
  std::size_t widths[2] = {0, 0};
  // How far an output pixel reaches back into the source, and the farthest
  // tap of the running sums.
  std::int64_t reach() const { return static_cast<std::int64_t>(widths[0] + widths[1]) - std::int64_t(order); }
  std::int64_t farthest() const { return static_cast<std::int64_t>(widths[0] + widths[1]); }
};

struct Filter {
  Axis down, across;
  float scale = 1;
  std::int64_t width = 0, height = 0;  // the source's
  // The weights of the rows before a row in the sums down the columns
  // after it: row s - j weighs primes[k][j] in accumulator k.
  std::vector<float> primes[2];
};

// Down to row s the first sum is the box of width w over rows s - j, less
// (order 2) that box v rows up; the second sums the first over v rows.
void primeWeights(Filter& filter) {
  const Axis& a = filter.down;
  const std::size_t w = a.widths[0], v = a.widths[1];
  if (a.order == 1) filter.primes[0].assign(w, 1.0f);
  if (a.order != 2) return;
  for (std::size_t j = 0; j < w + v; ++j) {
    filter.primes[0].push_back(float(j < w) - float(j >= v));
    // Pairs p < w, q < v with p + q = j.
    const std::size_t low = j + 1 > v ? j + 1 - v : 0, high = std::min(j, w - 1);
    filter.primes[1].push_back(high >= low ? static_cast<float>(high + 1 - low) : 0.0f);
  }
}

// The filter of `steps`, when the chain is one.
bool filterOf(const BoxStep* steps, std::size_t count, const HostImage& source, const HostImage& target,
              Filter& filter) {
  if (count == 0 || source.format != FORMAT_R16G16B16A16_FLOAT || target.format != FORMAT_R16G16B16A16_FLOAT)
    return false;
  std::int64_t width = source.width, height = source.height;
  filter.width = width, filter.height = height;
  for (std::size_t i = 0; i < count; ++i) {
    const BoxStep& s = steps[i];
    Axis& axis = s.vertical ? filter.down : filter.across;
    if (!s.expand || s.clamp || s.range < 0 || axis.order == 2 || s.width != s.targetWidth ||
        s.height != s.targetHeight)
      return false;
    (s.vertical ? height : width) += 2 * std::int64_t{s.range};
    if (s.width != width || s.height != height) return false;
    axis.widths[axis.order++] = 2 * static_cast<std::size_t>(s.range) + 1;
    filter.scale *= s.divide;
  }
  if (width <= 0 || height <= 0 || target.width != width || target.height != height) return false;
  primeWeights(filter);
  return true;
}

using RunningSums::kBlockRows;

// A reader's memory, kept by each thread for the next reader it opens.
struct Buffers {
  std::vector<float> sums, lines;
  std::vector<std::uint16_t> out, zeros;
  std::vector<const std::uint16_t*> rows;
  std::size_t bytes() const {
    return heldBytes(sums) + heldBytes(lines) + heldBytes(out) + heldBytes(zeros) + heldBytes(rows);
  }
};

// `count` floats of `v` from a 64-byte boundary on.
float* alignedFloats(std::vector<float>& v, std::size_t count) {
  constexpr std::size_t kAlign = 64 / sizeof(float);
  v.resize(count + kAlign);
  const auto address = reinterpret_cast<std::uintptr_t>(v.data());
  return v.data() + (kAlign - address / sizeof(float) % kAlign) % kAlign;
}

class FilterReader final : public Platform::Gpu::HostRowReader {
 public:
  FilterReader(const Filter& filter, const HostImage& source, std::int64_t x0, std::int64_t x1, std::int64_t y0)
      : f_(filter), source_(source), next_(y0) {
    // Sums along x start from zero at `start`, as many pixels left of x0 as
    // the filter reaches; the lines hold the taps from `start` - farthest on.
    start_ = x0 - f_.across.reach();
    pixels_ = static_cast<std::size_t>(x1 - start_);
    lead_ = f_.across.farthest();
    c0_ = std::max<std::int64_t>(start_, 0);
    // Whole vectors down the columns: the few source columns past x1 that
    // fill the last one cost less than a tail; the lines have room for them.
    const std::size_t group = RunningSums::group();
    const auto g = static_cast<std::int64_t>(group);
    const std::int64_t c1 = std::min((std::min(x1, f_.width) - c0_ + g - 1) / g * g + c0_, f_.width);
    count_ = c1 > c0_ ? static_cast<std::size_t>(c1 - c0_) * 4 : 0;
    Buffers& b = *buffers_;
    b.sums.assign(f_.down.order * count_, 0.0f);
    slot_ = 4 * group;
    // Room for the pixels of a last vector past the end.
    linePitch_ = (pixels_ + static_cast<std::size_t>(lead_) + 4) * slot_;
    lines_ = alignedFloats(b.lines, linePitch_ * (kBlockRows / group));
    // The sums down the columns write the source's columns of every line;
    // the rest reads as transparent.
    const std::size_t written = static_cast<std::size_t>(lead_ + c0_ - start_) * slot_, end = written + count_ * group;
    for (float* line = lines_; line != lines_ + linePitch_ * (kBlockRows / group); line += linePitch_) {
      std::fill(line, line + written, 0.0f);
      std::fill(line + end, line + linePitch_, 0.0f);
    }
    outPitch_ = (pixels_ * 4 + 15) / 16 * 16;
    b.out.resize(outPitch_ * kBlockRows);
    b.zeros.assign(count_, 0);
    prime(y0 - 1);
  }

  const std::uint16_t* row(std::uint32_t y) override {
    if (y < first_ || y >= first_ + made_) {
      while (next_ < y) next_ += down(next_, std::min<std::int64_t>(kBlockRows, y - next_), false);
      first_ = y;
      made_ = down(y, std::min<std::int64_t>(kBlockRows, f_.height + f_.down.reach() - y), true);
      next_ = y + made_;
      std::uint16_t* outs[kBlockRows];
      for (std::size_t r = 0; r < kBlockRows; ++r) outs[r] = buffers_->out.data() + r * outPitch_;
      RunningSums::across(lines_ + static_cast<std::size_t>(lead_) * slot_, linePitch_, f_.across.widths,
                          f_.across.order, f_.scale, outs, pixels_);
    }
    return buffers_->out.data() + static_cast<std::size_t>(y - first_) * outPitch_ + f_.across.reach() * 4;
  }

 private:
  // Source row k, or transparent outside the source.
  const std::uint16_t* tap(std::int64_t k) const {
    if (k < 0 || k >= f_.height) return buffers_->zeros.data();
    return reinterpret_cast<const std::uint16_t*>(source_.row(static_cast<std::uint32_t>(k))) + c0_ * 4;
  }

  // The sums down the columns as they stand after row s, from the rows
  // that reach it inside the source.
  void prime(std::int64_t s) {
    const std::size_t n = f_.primes[0].size();
    const std::int64_t first = std::max<std::int64_t>(0, s - f_.height + 1);
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(n), s + 1);
    if (count_ == 0 || first >= end) return;
    auto& rows = buffers_->rows;
    rows.clear();
    for (std::int64_t j = first; j < end; ++j) rows.push_back(tap(s - j));
    const float* weights[2] = {f_.primes[0].data() + first,
                               f_.down.order == 2 ? f_.primes[1].data() + first : nullptr};
    RunningSums::prime(rows.data(), weights, rows.size(), f_.down.order, buffers_->sums.data(), count_);
  }

  // The sums down the columns at rows [y, y + rows); `keep`: the lines
  // take the filtered rows. Returns the rows made.
  std::int64_t down(std::int64_t y, std::int64_t rows, bool keep) {
    if (count_ == 0 || rows <= 0) return std::max<std::int64_t>(rows, 0);
    const Axis& a = f_.down;
    const auto w = static_cast<std::int64_t>(a.widths[0]), v = static_cast<std::int64_t>(a.widths[1]);
    const std::uint16_t* taps[4 * kBlockRows];
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::uint16_t* t[4] = {tap(y + r), tap(y + r - w - v), tap(y + r - w), tap(y + r - v)};
      std::copy(t, t + 4, taps + 4 * r);
    }
    float* lines = keep ? lines_ + static_cast<std::size_t>(lead_ + c0_ - start_) * slot_ : nullptr;
    RunningSums::down(taps, static_cast<std::size_t>(rows), a.order, buffers_->sums.data(), lines, linePitch_,
                      count_);
    return rows;
  }

  const Filter& f_;
  const HostImage& source_;
  Pooled<Buffers> buffers_;
  std::int64_t next_;
  std::int64_t first_ = 0, made_ = 0;  // the rows in the lines
  std::int64_t start_ = 0, lead_ = 0, c0_ = 0;
  std::size_t pixels_ = 0, count_ = 0;
  std::size_t slot_ = 4, linePitch_ = 0, outPitch_ = 0;  // values
  float* lines_ = nullptr;
};

class FilterRows final : public Platform::Gpu::HostChainRows {
 public:
  FilterRows(const Filter& filter, const HostImage& source) : filter_(filter), source_(source) {}
  std::unique_ptr<Platform::Gpu::HostRowReader> open(std::uint32_t x0, std::uint32_t x1,
                                                     std::uint32_t y0) const override {
    return std::make_unique<FilterReader>(filter_, source_, x0, x1, y0);
  }
  std::uint32_t reach() const override { return static_cast<std::uint32_t>(filter_.down.reach()); }

 private:
  Filter filter_;
  HostImage source_;
};

}  // namespace

std::uint64_t boxFilterBytes(const BoxStep* steps, std::size_t count, const HostImage& source,
                             const HostImage& target, std::uint32_t columns) {
  Filter filter;
  if (!filterOf(steps, count, source, target, filter)) return 0;
  // The lines and the rows out hold the columns and what the filter
  // reaches along them, a block of rows at a time; the sums one row.
  const auto pixels = static_cast<std::uint64_t>(columns + filter.across.reach() + filter.across.farthest() + 4);
  return kBlockRows * pixels * (4 * sizeof(float) + 4 * sizeof(std::uint16_t)) +
         (filter.down.order + 1) * std::uint64_t{columns} * 4 * sizeof(float) +
         (filter.primes[0].size() + filter.primes[1].size()) * sizeof(const std::uint16_t*);
}

std::unique_ptr<Platform::Gpu::HostChainRows> boxFilterRows(const BoxStep* steps, std::size_t count,
                                                            const HostImage& source, const HostImage& target) {
  Filter filter;
  if (!filterOf(steps, count, source, target, filter)) return nullptr;
  return std::make_unique<FilterRows>(filter, source);
}

}  // namespace Kernels
