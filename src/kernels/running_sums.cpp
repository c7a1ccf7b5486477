// The SIMD bodies of running_sums.h, compiled once per target unit by
// Highway. A vector of N floats holds N / 4 pixels of one row down columns
// and one pixel of N / 4 rows along them; a transpose of its 128-bit blocks
// turns one into the other on the way into the lines and out of them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/running_sums.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "kernels/half_vectors-inl.h"
#include "kernels/running_sums.h"
#include "platform/gpu/half.h"

HWY_BEFORE_NAMESPACE();
namespace Kernels::RunningSums::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using Kernels::HWY_NAMESPACE::loadHalf;
using Kernels::HWY_NAMESPACE::storeHalf;
using Platform::Gpu::floatFromHalf;
using Platform::Gpu::halfFromFloat;

using DF = hn::ScalableTag<float>;

constexpr std::size_t kLanes = hn::MaxLanes(DF());
// Vectors of 4, 8 or 16 floats hold pixels of 1, 2 or 4 rows; other
// widths run one row to a group, value by value.
constexpr bool kVectors =
    HWY_TARGET != HWY_SCALAR && !HWY_HAVE_SCALABLE && (kLanes == 4 || kLanes == 8 || kLanes == 16);
constexpr std::size_t kGroup = kVectors ? kLanes / 4 : 1;
constexpr std::size_t kGroups = kBlockRows / kGroup;
static_assert(kBlockRows % kGroup == 0);

std::size_t Group() { return kGroup; }

// Value c of pixel p of block row r in the lines.
inline std::size_t at(std::size_t r, std::size_t p, std::size_t c, std::size_t pitch) {
  return (r / kGroup) * pitch + (p * kGroup + r % kGroup) * 4 + c;
}

// The accumulators' next value down a column (order 0: the tap), one value.
inline float nextDown(const std::uint16_t* const* t, std::size_t i, std::size_t order, float& a, float& b) {
  if (order == 0) return floatFromHalf(t[0][i]);
  float d = floatFromHalf(t[0][i]) - floatFromHalf(t[2][i]);
  if (order == 2) d += floatFromHalf(t[1][i]) - floatFromHalf(t[3][i]);
  a += d;
  if (order == 2) b += a;
  return order == 2 ? b : a;
}

// Value by value, where vectors do not hold whole pixels.
void downValues(const std::uint16_t* const* taps, std::size_t rows, std::size_t order, float* acc, float* lines,
                std::size_t pitch, std::size_t count) {
  float* second = acc + count;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t r = 0; r < rows; ++r) {
      float none = 0;
      const float value = nextDown(taps + 4 * r, i, order, order ? acc[i] : none, order == 2 ? second[i] : none);
      if (lines) lines[at(r, i / 4, i % 4, pitch)] = value;
    }
    for (std::size_t r = rows; lines && r % kGroup != 0; ++r) lines[at(r, i / 4, i % 4, pitch)] = 0;
  }
}

#if HWY_TARGET != HWY_SCALAR
// The k-th vector takes the k-th 128-bit block of each vector: pixels of
// a row to one pixel of each row, and back.
template <class V>
HWY_INLINE void transpose(V* v) {
  const DF d;
  if constexpr (kGroup == 4) {
    const V p0 = hn::ConcatLowerLower(d, v[2], v[0]), p1 = hn::ConcatLowerLower(d, v[3], v[1]);
    const V p2 = hn::ConcatUpperUpper(d, v[2], v[0]), p3 = hn::ConcatUpperUpper(d, v[3], v[1]);
    v[0] = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(p1), p0);
    v[1] = hn::OddEvenBlocks(p1, hn::SwapAdjacentBlocks(p0));
    v[2] = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(p3), p2);
    v[3] = hn::OddEvenBlocks(p3, hn::SwapAdjacentBlocks(p2));
  } else if constexpr (kGroup == 2) {
    const V lower = hn::ConcatLowerLower(d, v[1], v[0]), upper = hn::ConcatUpperUpper(d, v[1], v[0]);
    v[0] = lower;
    v[1] = upper;
  }
}
#endif

#if HWY_TARGET != HWY_SCALAR
// One row's step down a vector of columns from value i on.
template <std::size_t Order, bool Same>
HWY_INLINE void downStep(const std::uint16_t* const* t, std::size_t i, hn::Vec<DF>& a, hn::Vec<DF>& b) {
  auto step = hn::Sub(loadHalf(t[0] + i), loadHalf(t[2] + i));
  if constexpr (Order == 2 && Same) step = hn::Add(step, hn::Sub(loadHalf(t[1] + i), loadHalf(t[2] + i)));
  if constexpr (Order == 2 && !Same) step = hn::Add(step, hn::Sub(loadHalf(t[1] + i), loadHalf(t[3] + i)));
  a = hn::Add(a, step);
  if constexpr (Order == 2) b = hn::Add(b, a);
}

// The first n rows of a group down U vectors of columns, into their
// lines; the group's other rows there are zero.
template <std::size_t Order, bool Same, std::size_t U>
HWY_INLINE void downGroup(const std::uint16_t* const* taps, std::size_t i, std::size_t n, hn::Vec<DF>* a,
                          hn::Vec<DF>* b, float* lines) {
  const DF d;
  hn::Vec<DF> made[U][kGroup];
  for (std::size_t k = 0; k < kGroup; ++k) {
    for (std::size_t u = 0; u < U; ++u) {
      made[u][k] = hn::Zero(d);
      if (k >= n) continue;
      if constexpr (Order == 0) {
        made[u][k] = loadHalf(taps[4 * k] + i + u * kLanes);
      } else {
        downStep<Order, Same>(taps + 4 * k, i + u * kLanes, a[u], b[u]);
        made[u][k] = Order == 2 ? b[u] : a[u];
      }
    }
  }
  for (std::size_t u = 0; u < U; ++u) {
    transpose(made[u]);
    for (std::size_t k = 0; k < kGroup; ++k) hn::StoreU(made[u][k], d, lines + (u * kGroup + k) * kLanes);
  }
}

// The values of U vectors side by side, i on: their taps at i, their
// accumulators at acc and second, their lines at `lines` (or none). Two
// vectors read twice as long a run of each tap row at once: a whole cache
// line on the widest unit.
template <std::size_t Order, bool Same, std::size_t U>
HWY_INLINE void downVectors(const std::uint16_t* const* taps, std::size_t i, std::size_t rows, float* acc,
                            float* second, float* lines, std::size_t pitch) {
  const DF d;
  hn::Vec<DF> a[U], b[U];
  for (std::size_t u = 0; u < U; ++u) {
    a[u] = Order != 0 ? hn::LoadU(d, acc + u * kLanes) : hn::Zero(d);
    b[u] = Order == 2 ? hn::LoadU(d, second + u * kLanes) : hn::Zero(d);
  }
  if (!lines) {
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t u = 0; u < U; ++u) downStep<Order, Same>(taps + 4 * r, i + u * kLanes, a[u], b[u]);
    }
  } else {
    for (std::size_t g = 0; g * kGroup < rows; ++g) {
      downGroup<Order, Same, U>(taps + 4 * g * kGroup, i, std::min(kGroup, rows - g * kGroup), a, b, lines + g * pitch);
    }
  }
  for (std::size_t u = 0; u < U; ++u) {
    if constexpr (Order != 0) hn::StoreU(a[u], d, acc + u * kLanes);
    if constexpr (Order == 2) hn::StoreU(b[u], d, second + u * kLanes);
  }
}

// The last values, fewer than a vector, go through zeros to a whole one:
// the lines take zeros past them (they have room for a vector's pixels).
template <std::size_t Order, bool Same>
void downOf(const std::uint16_t* const* taps, std::size_t rows, float* acc, float* lines, std::size_t pitch,
            std::size_t count) {
  float* second = acc + count;
  std::size_t i = 0;
  for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
    downVectors<Order, Same, 2>(taps, i, rows, acc + i, second + i, lines ? lines + i * kGroup : nullptr, pitch);
  }
  for (; i + kLanes <= count; i += kLanes) {
    downVectors<Order, Same, 1>(taps, i, rows, acc + i, second + i, lines ? lines + i * kGroup : nullptr, pitch);
  }
  const std::size_t rest = count - i;
  if (rest == 0) return;
  alignas(64) std::uint16_t staged[4 * kBlockRows][kLanes] = {};
  alignas(64) float sums[2][kLanes] = {};
  const std::uint16_t* stagedTaps[4 * kBlockRows];
  for (std::size_t t = 0; t < 4 * rows; ++t) {
    std::copy(taps[t] + i, taps[t] + count, staged[t]);
    stagedTaps[t] = staged[t];
  }
  if constexpr (Order != 0) std::copy(acc + i, acc + count, sums[0]);
  if constexpr (Order == 2) std::copy(second + i, second + count, sums[1]);
  downVectors<Order, Same, 1>(stagedTaps, 0, rows, sums[0], sums[1], lines ? lines + i * kGroup : nullptr, pitch);
  if constexpr (Order != 0) std::copy(sums[0], sums[0] + rest, acc + i);
  if constexpr (Order == 2) std::copy(sums[1], sums[1] + rest, second + i);
}
#endif

void Down(const std::uint16_t* const* taps, std::size_t rows, std::size_t order, float* acc, float* lines,
          std::size_t pitch, std::size_t count) {
  if (order == 0 && !lines) return;
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kVectors) {
    // Passes of one width tap the same row twice.
    bool same = order == 2;
    for (std::size_t r = 0; r < rows; ++r) same = same && taps[4 * r + 2] == taps[4 * r + 3];
    if (order == 0) downOf<0, false>(taps, rows, acc, lines, pitch, count);
    if (order == 1) downOf<1, false>(taps, rows, acc, lines, pitch, count);
    if (order == 2 && same) downOf<2, true>(taps, rows, acc, lines, pitch, count);
    if (order == 2 && !same) downOf<2, false>(taps, rows, acc, lines, pitch, count);
    return;
  }
#endif
  downValues(taps, rows, order, acc, lines, pitch, count);
}

// Value by value, where vectors do not hold whole pixels.
void acrossValues(const float* lines, std::size_t pitch, std::size_t a, std::size_t b, std::size_t order,
                  float scale, std::uint16_t* const* outs, std::size_t pixels) {
  float first[kBlockRows * 4] = {}, second[kBlockRows * 4] = {};
  for (std::size_t x = 0; x < pixels; ++x) {
    for (std::size_t r = 0; r < kBlockRows; ++r) {
      for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t i = at(r, x, c, pitch), lane = 4 * r + c, slot = 4 * kGroup;
        float value = lines[i];
        if (order != 0) {
          float d = value - lines[i - a * slot];
          if (order == 2) d += lines[i - (a + b) * slot] - lines[i - b * slot];
          first[lane] += d;
          if (order == 2) second[lane] += first[lane];
          value = order == 2 ? second[lane] : first[lane];
        }
        outs[r][4 * x + c] = halfFromFloat(value * scale);
      }
    }
  }
}

#if HWY_TARGET != HWY_SCALAR
// A group's pixel at a time, each group a chain of its own, up to whole
// vectors past the last pixel.
template <std::size_t Order, bool Same>
void acrossOf(const float* lines, std::size_t pitch, std::size_t a, std::size_t b, float scale,
              std::uint16_t* const* outs, std::size_t pixels) {
  const DF d;
  const auto s = hn::Set(d, scale);
  const std::ptrdiff_t back = static_cast<std::ptrdiff_t>(a * kLanes), other = static_cast<std::ptrdiff_t>(b * kLanes);
  hn::Vec<DF> firsts[kGroups], seconds[kGroups];
  for (std::size_t g = 0; g < kGroups; ++g) firsts[g] = seconds[g] = hn::Zero(d);
  for (std::size_t x = 0; x < pixels; x += kGroup) {
    for (std::size_t g = 0; g < kGroups; ++g) {
      const float* at = lines + g * pitch + x * kLanes;
      hn::Vec<DF> made[kGroup];
      for (std::size_t k = 0; k < kGroup; ++k) {
        const float* p = at + k * kLanes;
        if constexpr (Order == 0) {
          made[k] = hn::Mul(hn::LoadU(d, p), s);
        } else {
          const auto behind = hn::LoadU(d, p - back);
          auto step = hn::Sub(hn::LoadU(d, p), behind);
          if constexpr (Order == 2) {
            step = hn::Add(step, hn::Sub(hn::LoadU(d, p - back - other), Same ? behind : hn::LoadU(d, p - other)));
          }
          firsts[g] = hn::Add(firsts[g], step);
          if constexpr (Order == 2) seconds[g] = hn::Add(seconds[g], firsts[g]);
          made[k] = hn::Mul(Order == 2 ? seconds[g] : firsts[g], s);
        }
      }
      transpose(made);
      for (std::size_t k = 0; k < kGroup; ++k) {
        storeHalf(made[k], outs[g * kGroup + k] + 4 * x);
      }
    }
  }
}
#endif

void Across(const float* lines, std::size_t pitch, const std::size_t* widths, std::size_t order, float scale,
            std::uint16_t* const* outs, std::size_t pixels) {
  const std::size_t a = widths[0], b = order == 2 ? widths[1] : 0;
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kVectors) {
    if (order == 0) acrossOf<0, false>(lines, pitch, a, b, scale, outs, pixels);
    if (order == 1) acrossOf<1, false>(lines, pitch, a, b, scale, outs, pixels);
    if (order == 2 && a == b) acrossOf<2, true>(lines, pitch, a, b, scale, outs, pixels);
    if (order == 2 && a != b) acrossOf<2, false>(lines, pitch, a, b, scale, outs, pixels);
    return;
  }
#endif
  acrossValues(lines, pitch, a, b, order, scale, outs, pixels);
}

// Each accumulator as the weighted sum of the rows before.
void Prime(const std::uint16_t* const* rows, const float* const* weights, std::size_t n, std::size_t order,
           float* acc, std::size_t count) {
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  const DF d;
  // Two sums per accumulator, rows taken in turn, so that each waits on
  // every other multiply-add only.
  for (; i + kLanes <= count; i += kLanes) {
    for (std::size_t k = 0; k < order; ++k) {
      const float* w = weights[k];
      auto even = hn::Zero(d), odd = hn::Zero(d);
      std::size_t j = 0;
      for (; j + 2 <= n; j += 2) {
        even = hn::MulAdd(hn::Set(d, w[j]), loadHalf(rows[j] + i), even);
        odd = hn::MulAdd(hn::Set(d, w[j + 1]), loadHalf(rows[j + 1] + i), odd);
      }
      if (j < n) even = hn::MulAdd(hn::Set(d, w[j]), loadHalf(rows[j] + i), even);
      hn::StoreU(hn::Add(even, odd), d, acc + k * count + i);
    }
  }
#endif
  for (; i < count; ++i) {
    for (std::size_t k = 0; k < order; ++k) {
      float sum = 0;
      for (std::size_t j = 0; j < n; ++j) sum += weights[k][j] * floatFromHalf(rows[j][i]);
      acc[k * count + i] = sum;
    }
  }
}

}  // namespace Kernels::RunningSums::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Kernels::RunningSums {

HWY_EXPORT(Group);
HWY_EXPORT(Down);
HWY_EXPORT(Across);
HWY_EXPORT(Prime);

std::size_t group() { return HWY_DYNAMIC_DISPATCH(Group)(); }
void down(const std::uint16_t* const* taps, std::size_t rows, std::size_t order, float* acc, float* lines,
          std::size_t pitch, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Down)(taps, rows, order, acc, lines, pitch, count);
}
void across(const float* lines, std::size_t pitch, const std::size_t* widths, std::size_t order, float scale,
            std::uint16_t* const* outs, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(Across)(lines, pitch, widths, order, scale, outs, pixels);
}

void prime(const std::uint16_t* const* rows, const float* const* weights, std::size_t n, std::size_t order,
           float* acc, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Prime)(rows, weights, n, order, acc, count);
}

}  // namespace Kernels::RunningSums
#endif
