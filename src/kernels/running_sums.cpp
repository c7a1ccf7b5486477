// The SIMD bodies of running_sums.h, compiled once per target unit by
// Highway. A vector of N floats holds N / 4 pixels of one row down columns
// and one pixel of N / 4 rows along them; a transpose of its 128-bit blocks
// turns one into the other on the way into the lines and out of them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/running_sums.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "kernels/running_sums.h"
#include "platform/gpu/half.h"

HWY_BEFORE_NAMESPACE();
namespace Kernels::RunningSums::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using Platform::Gpu::floatFromHalf;

using DF = hn::ScalableTag<float>;
using DH = hn::Rebind<hwy::float16_t, DF>;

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
// Order 1 or 2 down a vector of columns from value i on: `made[k]`, when
// given, takes rows' last accumulators, from row `from` to `to`.
template <std::size_t Order>
HWY_INLINE void downRows(const std::uint16_t* const* taps, std::size_t i, std::size_t from, std::size_t to,
                         hn::Vec<DF>& a, hn::Vec<DF>& b, hn::Vec<DF>* made) {
  const DF d;
  for (std::size_t r = from; r < to; ++r) {
    const std::uint16_t* const* t = taps + 4 * r;
    const auto tap = [&](int n) {
      return hn::PromoteTo(d, hn::LoadU(DH(), reinterpret_cast<const hwy::float16_t*>(t[n] + i)));
    };
    auto step = hn::Sub(tap(0), tap(2));
    if constexpr (Order == 2) step = hn::Add(step, hn::Sub(tap(1), tap(3)));
    a = hn::Add(a, step);
    if constexpr (Order == 2) b = hn::Add(b, a);
    if (made) made[r - from] = Order == 2 ? b : a;
  }
}

// The values of one vector, i on: its taps at i, its accumulators at
// acc and second, its lines at `lines` (or none).
template <std::size_t Order>
HWY_INLINE void downVector(const std::uint16_t* const* taps, std::size_t i, std::size_t rows, float* acc,
                           float* second, float* lines, std::size_t pitch) {
  const DF d;
  auto a = Order != 0 ? hn::LoadU(d, acc) : hn::Zero(d);
  auto b = Order == 2 ? hn::LoadU(d, second) : hn::Zero(d);
  if (!lines) {
    downRows<Order>(taps, i, 0, rows, a, b, nullptr);
  } else {
    for (std::size_t g = 0; g * kGroup < rows; ++g) {
      hn::Vec<DF> made[kGroup];
      const std::size_t from = g * kGroup, to = std::min(rows, from + kGroup);
      if constexpr (Order == 0) {
        for (std::size_t r = from; r < to; ++r) {
          made[r - from] = hn::PromoteTo(d, hn::LoadU(DH(), reinterpret_cast<const hwy::float16_t*>(taps[4 * r] + i)));
        }
      } else if (to - from == kGroup) {
        downRows<Order>(taps, i, from, from + kGroup, a, b, made);
      } else {
        downRows<Order>(taps, i, from, to, a, b, made);
      }
      for (std::size_t k = to - from; k < kGroup; ++k) made[k] = hn::Zero(d);
      transpose(made);
      for (std::size_t k = 0; k < kGroup; ++k) hn::StoreU(made[k], d, lines + g * pitch + k * kLanes);
    }
  }
  if constexpr (Order != 0) hn::StoreU(a, d, acc);
  if constexpr (Order == 2) hn::StoreU(b, d, second);
}

// The last values, fewer than a vector, go through zeros to a whole one:
// the lines take zeros past them (they have room for a vector's pixels).
template <std::size_t Order>
void downOf(const std::uint16_t* const* taps, std::size_t rows, float* acc, float* lines, std::size_t pitch,
            std::size_t count) {
  float* second = acc + count;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    downVector<Order>(taps, i, rows, acc + i, second + i, lines ? lines + i * kGroup : nullptr, pitch);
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
  downVector<Order>(stagedTaps, 0, rows, sums[0], sums[1], lines ? lines + i * kGroup : nullptr, pitch);
  if constexpr (Order != 0) std::copy(sums[0], sums[0] + rest, acc + i);
  if constexpr (Order == 2) std::copy(sums[1], sums[1] + rest, second + i);
}
#endif

void Down(const std::uint16_t* const* taps, std::size_t rows, std::size_t order, float* acc, float* lines,
          std::size_t pitch, std::size_t count) {
  if (order == 0 && !lines) return;
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kVectors) {
    if (order == 0) downOf<0>(taps, rows, acc, lines, pitch, count);
    if (order == 1) downOf<1>(taps, rows, acc, lines, pitch, count);
    if (order == 2) downOf<2>(taps, rows, acc, lines, pitch, count);
    return;
  }
#endif
  downValues(taps, rows, order, acc, lines, pitch, count);
}

// Value by value, where vectors do not hold whole pixels.
void acrossValues(const float* lines, std::size_t pitch, std::size_t a, std::size_t b, std::size_t order,
                  float scale, float* const* outs, std::size_t pixels) {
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
        outs[r][4 * x + c] = value * scale;
      }
    }
  }
}

#if HWY_TARGET != HWY_SCALAR
// A group's pixel at a time, each group a chain of its own, up to whole
// vectors past the last pixel.
template <std::size_t Order>
void acrossOf(const float* lines, std::size_t pitch, std::size_t a, std::size_t b, float scale, float* const* outs,
              std::size_t pixels) {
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
          auto step = hn::Sub(hn::LoadU(d, p), hn::LoadU(d, p - back));
          if constexpr (Order == 2) step = hn::Add(step, hn::Sub(hn::LoadU(d, p - back - other), hn::LoadU(d, p - other)));
          firsts[g] = hn::Add(firsts[g], step);
          if constexpr (Order == 2) seconds[g] = hn::Add(seconds[g], firsts[g]);
          made[k] = hn::Mul(Order == 2 ? seconds[g] : firsts[g], s);
        }
      }
      transpose(made);
      for (std::size_t k = 0; k < kGroup; ++k) hn::StoreU(made[k], d, outs[g * kGroup + k] + 4 * x);
    }
  }
}
#endif

void Across(const float* lines, std::size_t pitch, const std::size_t* widths, std::size_t order, float scale,
            float* const* outs, std::size_t pixels) {
  const std::size_t a = widths[0], b = order == 2 ? widths[1] : 0;
#if HWY_TARGET != HWY_SCALAR
  if constexpr (kVectors) {
    if (order == 0) acrossOf<0>(lines, pitch, a, b, scale, outs, pixels);
    if (order == 1) acrossOf<1>(lines, pitch, a, b, scale, outs, pixels);
    if (order == 2) acrossOf<2>(lines, pitch, a, b, scale, outs, pixels);
    return;
  }
#endif
  acrossValues(lines, pitch, a, b, order, scale, outs, pixels);
}

}  // namespace Kernels::RunningSums::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Kernels::RunningSums {

HWY_EXPORT(Group);
HWY_EXPORT(Down);
HWY_EXPORT(Across);

std::size_t group() { return HWY_DYNAMIC_DISPATCH(Group)(); }
void down(const std::uint16_t* const* taps, std::size_t rows, std::size_t order, float* acc, float* lines,
          std::size_t pitch, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Down)(taps, rows, order, acc, lines, pitch, count);
}
void across(const float* lines, std::size_t pitch, const std::size_t* widths, std::size_t order, float scale,
            float* const* outs, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(Across)(lines, pitch, widths, order, scale, outs, pixels);
}

}  // namespace Kernels::RunningSums
#endif
