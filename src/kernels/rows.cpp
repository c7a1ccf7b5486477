// The SIMD bodies of rows.h, compiled once per target unit by Highway.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "kernels/half_vectors-inl.h"
#include "kernels/rows.h"
#include "platform/gpu/half.h"

HWY_BEFORE_NAMESPACE();
namespace Kernels::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using Kernels::HWY_NAMESPACE::loadHalf;
using Kernels::HWY_NAMESPACE::storeHalf;
using Platform::Gpu::floatFromHalf;
using Platform::Gpu::halfFromFloat;

using DF = hn::ScalableTag<float>;

void HalfToFloat(const std::uint16_t* in, float* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  std::size_t i = 0;
  for (; i + n <= count; i += n) hn::StoreU(loadHalf(in + i), df, out + i);
  for (; i < count; ++i) out[i] = floatFromHalf(in[i]);
}

void FloatToHalf(const float* in, std::uint16_t* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  std::size_t i = 0;
  for (; i + n <= count; i += n) storeHalf(hn::LoadU(df, in + i), out + i);
  for (; i < count; ++i) out[i] = halfFromFloat(in[i]);
}

void AddHalf(float* sum, const std::uint16_t* row, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  std::size_t i = 0;
  for (; i + n <= count; i += n) hn::StoreU(hn::Add(hn::LoadU(df, sum + i), loadHalf(row + i)), df, sum + i);
  for (; i < count; ++i) sum[i] += floatFromHalf(row[i]);
}

void SubtractHalf(float* sum, const std::uint16_t* row, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  std::size_t i = 0;
  for (; i + n <= count; i += n) hn::StoreU(hn::Sub(hn::LoadU(df, sum + i), loadHalf(row + i)), df, sum + i);
  for (; i < count; ++i) sum[i] -= floatFromHalf(row[i]);
}

void AddScaledHalf(float* sum, const std::uint16_t* row, float weight, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const auto w = hn::Set(df, weight);
  std::size_t i = 0;
  for (; i + n <= count; i += n) hn::StoreU(hn::MulAdd(loadHalf(row + i), w, hn::LoadU(df, sum + i)), df, sum + i);
  for (; i < count; ++i) sum[i] += weight * floatFromHalf(row[i]);
}

void ScaleToHalf(const float* sum, float scale, std::uint16_t* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const auto s = hn::Set(df, scale);
  std::size_t i = 0;
  for (; i + n <= count; i += n) storeHalf(hn::Mul(hn::LoadU(df, sum + i), s), out + i);
  for (; i < count; ++i) out[i] = halfFromFloat(sum[i] * scale);
}

void ScaleHalf(const std::uint16_t* in, float scale, std::uint16_t* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const auto s = hn::Set(df, scale);
  std::size_t i = 0;
  for (; i + n <= count; i += n) storeHalf(hn::Mul(loadHalf(in + i), s), out + i);
  for (; i < count; ++i) out[i] = halfFromFloat(floatFromHalf(in[i]) * scale);
}

void SlideHalf(float* sum, const std::uint16_t* add, const std::uint16_t* drop, float scale, std::uint16_t* out,
               std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const auto s = hn::Set(df, scale);
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    auto v = hn::LoadU(df, sum + i);
    if (add) v = hn::Add(v, loadHalf(add + i));
    storeHalf(hn::Mul(v, s), out + i);
    if (drop) v = hn::Sub(v, loadHalf(drop + i));
    hn::StoreU(v, df, sum + i);
  }
  for (; i < count; ++i) {
    if (add) sum[i] += floatFromHalf(add[i]);
    out[i] = halfFromFloat(sum[i] * scale);
    if (drop) sum[i] -= floatFromHalf(drop[i]);
  }
}

void SlideFloat(float* sum, const float* add, const float* drop, float scale, float* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const auto s = hn::Set(df, scale);
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    auto v = hn::LoadU(df, sum + i);
    if (add) v = hn::Add(v, hn::LoadU(df, add + i));
    hn::StoreU(hn::Mul(v, s), df, out + i);
    if (drop) v = hn::Sub(v, hn::LoadU(df, drop + i));
    hn::StoreU(v, df, sum + i);
  }
  for (; i < count; ++i) {
    if (add) sum[i] += add[i];
    out[i] = sum[i] * scale;
    if (drop) sum[i] -= drop[i];
  }
}

#if HWY_TARGET != HWY_SCALAR
// Lane i of `v` moved `pixels` pixels up, zeros below.
template <class D>
struct PixelShift {
  decltype(hn::SetTableIndices(D(), static_cast<const std::int32_t*>(nullptr))) index;
  hn::Mask<D> kept;
};

template <class D>
PixelShift<D> pixelShift(D d, std::size_t pixels) {
  alignas(64) std::int32_t index[hn::MaxLanes(D())];
  const std::size_t n = hn::Lanes(d), by = 4 * pixels;
  for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<std::int32_t>(i >= by ? i - by : 0);
  return {hn::SetTableIndices(d, index), hn::Not(hn::FirstN(d, by))};
}

// Box sums of rows, a vector of pixels at a time: the differences that
// enter and leave the window are summed across the vector's pixels in log2
// steps, then the sum before the vector is added. Rows go R at a time, so
// that their sums, each waiting on its last vector, overlap.
template <std::size_t R>
void boxRowsOf(const float* const* lines, float* const* outs, std::size_t width, std::size_t radius, float scale) {
  const DF d;
  const std::size_t n = hn::Lanes(d), pixels = n / 4;
  alignas(64) std::int32_t lastIndex[hn::MaxLanes(DF())];
  for (std::size_t i = 0; i < n; ++i) lastIndex[i] = static_cast<std::int32_t>(n - 4 + i % 4);
  const auto last = hn::SetTableIndices(d, lastIndex);
  PixelShift<DF> shifts[8];
  std::size_t steps = 0;
  for (std::size_t k = 1; k < pixels; k *= 2) shifts[steps++] = pixelShift(d, k);
  const auto one = pixelShift(d, 1);
  const auto s = hn::Set(d, scale);
  // Sum of the window's first 2 radius pixels, in every pixel of a vector.
  alignas(64) float start[R][hn::MaxLanes(DF())];
  for (std::size_t r = 0; r < R; ++r) {
    float first[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 8 * radius; ++i) first[i % 4] += lines[r][i];
    for (std::size_t i = 0; i < n; ++i) start[r][i] = first[i % 4];
  }
  const auto step = [&](const float* line, float* out, std::size_t x, hn::Vec<DF> carry) {
    const auto behind = x == 0 ? hn::IfThenElseZero(one.kept, hn::TableLookupLanes(hn::LoadU(d, line), one.index))
                               : hn::LoadU(d, line + 4 * (x - 1));
    auto v = hn::Sub(hn::LoadU(d, line + 8 * radius + 4 * x), behind);
    for (std::size_t k = 0; k < steps; ++k)
      v = hn::Add(v, hn::IfThenElseZero(shifts[k].kept, hn::TableLookupLanes(v, shifts[k].index)));
    v = hn::Add(v, carry);
    hn::StoreU(hn::Mul(v, s), d, out + 4 * x);
    return hn::TableLookupLanes(v, last);
  };
  std::size_t x = 0;
  if constexpr (R == 4) {
    auto c0 = hn::Load(d, start[0]), c1 = hn::Load(d, start[1]), c2 = hn::Load(d, start[2]),
         c3 = hn::Load(d, start[3]);
    for (; x + pixels <= width; x += pixels) {
      c0 = step(lines[0], outs[0], x, c0);
      c1 = step(lines[1], outs[1], x, c1);
      c2 = step(lines[2], outs[2], x, c2);
      c3 = step(lines[3], outs[3], x, c3);
    }
    hn::Store(c0, d, start[0]), hn::Store(c1, d, start[1]), hn::Store(c2, d, start[2]), hn::Store(c3, d, start[3]);
  } else {
    auto c0 = hn::Load(d, start[0]);
    for (; x + pixels <= width; x += pixels) c0 = step(lines[0], outs[0], x, c0);
    hn::Store(c0, d, start[0]);
  }
  // The last few pixels from the sum so far.
  for (std::size_t r = 0; r < R; ++r) {
    const float* line = lines[r];
    const float* ahead = line + 8 * radius;
    float sum[4] = {start[r][0], start[r][1], start[r][2], start[r][3]};
    for (std::size_t p = x; p < width; ++p)
      for (std::size_t c = 0; c < 4; ++c) {
        sum[c] += ahead[4 * p + c] - (p == 0 ? 0.0f : line[4 * (p - 1) + c]);
        outs[r][4 * p + c] = sum[c] * scale;
      }
  }
}
#endif

void BoxRows(const float* const* lines, float* const* outs, std::size_t rows, std::size_t width, std::size_t radius,
             float scale) {
#if HWY_TARGET == HWY_SCALAR
  for (std::size_t k = 0; k < rows; ++k) {
    float sum[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 8 * radius; ++i) sum[i % 4] += lines[k][i];
    for (std::size_t x = 0; x < width; ++x)
      for (std::size_t c = 0; c < 4; ++c) {
        sum[c] += lines[k][4 * (x + 2 * radius) + c];
        outs[k][4 * x + c] = sum[c] * scale;
        sum[c] -= lines[k][4 * x + c];
      }
  }
#else
  std::size_t k = 0;
  for (; k + 4 <= rows; k += 4) boxRowsOf<4>(lines + k, outs + k, width, radius, scale);
  for (; k < rows; ++k) boxRowsOf<1>(lines + k, outs + k, width, radius, scale);
#endif
}

// Each 128-bit block holds one pixel, so its alpha is lane 3 of the block.
// (The one-lane target takes the scalar loops below.)
HWY_INLINE hn::Vec<DF> over(hn::Vec<DF> src, hn::Vec<DF> dst) {
  const DF df;
#if HWY_TARGET == HWY_SCALAR
  const auto alpha = src;
#else
  const auto alpha = hn::Broadcast<3>(src);
#endif
  return hn::MulAdd(dst, hn::Sub(hn::Set(df, 1.0f), alpha), src);
}

void OverHalf(const float* src, std::uint16_t* dst, std::size_t pixels) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const std::size_t count = pixels * 4;
  std::size_t i = 0;
  if (n >= 4) {
    for (; i + n <= count; i += n) storeHalf(over(hn::LoadU(df, src + i), loadHalf(dst + i)), dst + i);
  }
  for (; i < count; i += 4) {
    const float rest = 1.0f - src[i + 3];
    for (int c = 0; c < 4; ++c) dst[i + c] = halfFromFloat(floatFromHalf(dst[i + c]) * rest + src[i + c]);
  }
}

void OverHalfScaled(const std::uint16_t* src, float opacity, std::uint16_t* dst, std::size_t pixels) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const std::size_t count = pixels * 4;
  const auto o = hn::Set(df, opacity);
  std::size_t i = 0;
  if (n >= 4) {
    for (; i + n <= count; i += n) storeHalf(over(hn::Mul(loadHalf(src + i), o), loadHalf(dst + i)), dst + i);
  }
  for (; i < count; i += 4) {
    float s[4];
    for (int c = 0; c < 4; ++c) s[c] = floatFromHalf(src[i + c]) * opacity;
    for (int c = 0; c < 4; ++c) dst[i + c] = halfFromFloat(floatFromHalf(dst[i + c]) * (1.0f - s[3]) + s[c]);
  }
}

}  // namespace Kernels::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Kernels::Rows {

HWY_EXPORT(HalfToFloat);
HWY_EXPORT(FloatToHalf);
HWY_EXPORT(AddHalf);
HWY_EXPORT(SubtractHalf);
HWY_EXPORT(AddScaledHalf);
HWY_EXPORT(ScaleToHalf);
HWY_EXPORT(ScaleHalf);
HWY_EXPORT(OverHalf);
HWY_EXPORT(SlideHalf);
HWY_EXPORT(SlideFloat);
HWY_EXPORT(BoxRows);
HWY_EXPORT(OverHalfScaled);

void halfToFloat(const std::uint16_t* in, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(HalfToFloat)(in, out, count);
}
void floatToHalf(const float* in, std::uint16_t* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FloatToHalf)(in, out, count);
}
void addHalf(float* sum, const std::uint16_t* row, std::size_t count) { HWY_DYNAMIC_DISPATCH(AddHalf)(sum, row, count); }
void subtractHalf(float* sum, const std::uint16_t* row, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(SubtractHalf)(sum, row, count);
}
void addScaledHalf(float* sum, const std::uint16_t* row, float weight, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(AddScaledHalf)(sum, row, weight, count);
}
void scaleToHalf(const float* sum, float scale, std::uint16_t* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ScaleToHalf)(sum, scale, out, count);
}
void scaleHalf(const std::uint16_t* in, float scale, std::uint16_t* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ScaleHalf)(in, scale, out, count);
}
void slideHalf(float* sum, const std::uint16_t* add, const std::uint16_t* drop, float scale, std::uint16_t* out,
               std::size_t count) {
  HWY_DYNAMIC_DISPATCH(SlideHalf)(sum, add, drop, scale, out, count);
}
void slideFloat(float* sum, const float* add, const float* drop, float scale, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(SlideFloat)(sum, add, drop, scale, out, count);
}
void boxRows(const float* const* lines, float* const* outs, std::size_t rows, std::size_t width, std::size_t radius,
             float scale) {
  HWY_DYNAMIC_DISPATCH(BoxRows)(lines, outs, rows, width, radius, scale);
}
void overHalf(const float* src, std::uint16_t* dst, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(OverHalf)(src, dst, pixels);
}
void overHalfScaled(const std::uint16_t* src, float opacity, std::uint16_t* dst, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(OverHalfScaled)(src, opacity, dst, pixels);
}

}  // namespace Kernels::Rows
#endif
