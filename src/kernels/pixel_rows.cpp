// The SIMD bodies of pixel_rows.h, compiled once per target unit by Highway.
// Pixel operations load four pixels' channels into one vector each
// (interleaved loads), so every lane count works alike; a row's last few
// pixels go through the same body in a padded copy.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/pixel_rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernels/pixel_rows.h"

HWY_BEFORE_NAMESPACE();
namespace Kernels::PixelRows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::Rebind<std::int32_t, DF>;
using DU8 = hn::Rebind<std::uint8_t, DF>;
using DU16 = hn::Rebind<std::uint16_t, DF>;
using DI16 = hn::Rebind<std::int16_t, DF>;
using VF = hn::Vec<DF>;

// body(r, g, b, a) on every pixel of the row, in place.
template <class Body>
HWY_INLINE void eachPixel(float* rgba, std::size_t pixels, const Body& body) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const auto run = [&](float* p) {
    VF r, g, b, a;
    hn::LoadInterleaved4(df, p, r, g, b, a);
    body(r, g, b, a);
    hn::StoreInterleaved4(r, g, b, a, df, p);
  };
  std::size_t i = 0;
  for (; i + n <= pixels; i += n) run(rgba + 4 * i);
  if (i < pixels) {
    float rest[4 * HWY_MAX_BYTES / sizeof(float)] = {};
    std::memcpy(rest, rgba + 4 * i, (pixels - i) * 4 * sizeof(float));
    run(rest);
    std::memcpy(rgba + 4 * i, rest, (pixels - i) * 4 * sizeof(float));
  }
}

HWY_INLINE VF toFloat(hn::Vec<DI> v) { return hn::ConvertTo(DF(), v); }

void Unorm8ToFloat(const std::uint8_t* in, float* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const VF k = hn::Set(df, 1.0f / 255.0f);
  std::size_t i = 0;
  for (; i + n <= count; i += n)
    hn::StoreU(hn::Mul(toFloat(hn::PromoteTo(DI(), hn::LoadU(DU8(), in + i))), k), df, out + i);
  for (; i < count; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 255.0f);
}

void Unorm16ToFloat(const std::uint16_t* in, float* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const VF k = hn::Set(df, 1.0f / 65535.0f);
  std::size_t i = 0;
  for (; i + n <= count; i += n)
    hn::StoreU(hn::Mul(toFloat(hn::PromoteTo(DI(), hn::LoadU(DU16(), in + i))), k), df, out + i);
  for (; i < count; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 65535.0f);
}

void Snorm16ToFloat(const std::int16_t* in, float* out, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const VF k = hn::Set(df, 1.0f / 32767.0f), low = hn::Set(df, -1.0f);
  std::size_t i = 0;
  for (; i + n <= count; i += n) {
    hn::StoreU(hn::Max(hn::Mul(toFloat(hn::PromoteTo(DI(), hn::LoadU(DI16(), in + i))), k), low), df, out + i);
  }
  for (; i < count; ++i) out[i] = std::max(static_cast<float>(in[i]) * (1.0f / 32767.0f), -1.0f);
}

void Bgra8ToFloat(const std::uint8_t* in, float* out, std::size_t pixels, bool opaque) {
  const DF df;
  const DU8 du8;
  const std::size_t n = hn::Lanes(df);
  const VF k = hn::Set(df, 1.0f / 255.0f), one = hn::Set(df, 1.0f);
  const auto unit = [&](hn::Vec<DU8> v) { return hn::Mul(toFloat(hn::PromoteTo(DI(), v)), k); };
  std::size_t i = 0;
  for (; i + n <= pixels; i += n) {
    hn::Vec<DU8> b, g, r, a;
    hn::LoadInterleaved4(du8, in + 4 * i, b, g, r, a);
    hn::StoreInterleaved4(unit(r), unit(g), unit(b), opaque ? one : unit(a), df, out + 4 * i);
  }
  for (; i < pixels; ++i) {
    const std::uint8_t* t = in + 4 * i;
    float* o = out + 4 * i;
    o[0] = t[2] * (1.0f / 255.0f), o[1] = t[1] * (1.0f / 255.0f), o[2] = t[0] * (1.0f / 255.0f);
    o[3] = opaque ? 1.0f : t[3] * (1.0f / 255.0f);
  }
}

// v clamped to [0, 1] (NaN as 0) in steps of 1/255, halves rounded up: the
// bytes of the texel path (texels.h), so that a row's bytes do not depend
// on the way it is stored.
HWY_INLINE hn::Vec<DI> unorm8Of(VF v) {
  const DF df;
  const VF one = hn::Set(df, 1.0f);
  v = hn::Mul(hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(v), v), hn::Zero(df)), one), hn::Set(df, 255.0f));
  const VF down = hn::Floor(v);
  return hn::ConvertTo(DI(), hn::Add(down, hn::IfThenElseZero(hn::Ge(hn::Sub(v, down), hn::Set(df, 0.5f)), one)));
}

HWY_INLINE hn::Vec<DU8> bytesOf(VF v) { return hn::DemoteTo(DU8(), unorm8Of(v)); }

// body(in, out) on whole vectors of pixels (`inStep` and `outStep` values
// each), the last few pixels through the same body in a padded copy.
template <typename In, typename Out, class Body>
HWY_INLINE void eachVector(const In* in, Out* out, std::size_t pixels, std::size_t inStep, std::size_t outStep,
                           const Body& body) {
  const std::size_t n = hn::Lanes(DF());
  std::size_t i = 0;
  for (; i + n <= pixels; i += n) body(in + inStep * i, out + outStep * i);
  if (i == pixels) return;
  In rest[4 * HWY_MAX_BYTES / sizeof(float)] = {};
  Out restOut[4 * HWY_MAX_BYTES / sizeof(float)] = {};
  std::memcpy(rest, in + inStep * i, (pixels - i) * inStep * sizeof(In));
  body(rest, restOut);
  std::memcpy(out + outStep * i, restOut, (pixels - i) * outStep * sizeof(Out));
}

void FloatToUnorm8(const float* in, std::uint8_t* out, std::size_t count) {
  eachVector(in, out, count, 1, 1, [](const float* p, std::uint8_t* q) {
    hn::StoreU(bytesOf(hn::LoadU(DF(), p)), DU8(), q);
  });
}

void FloatToBgra8(const float* in, std::uint8_t* out, std::size_t pixels) {
  eachVector(in, out, pixels, 4, 4, [](const float* p, std::uint8_t* q) {
    VF r, g, b, a;
    hn::LoadInterleaved4(DF(), p, r, g, b, a);
    hn::StoreInterleaved4(bytesOf(b), bytesOf(g), bytesOf(r), bytesOf(a), DU8(), q);
  });
}

// 16 bits rounded to nearest even, as lrint in the default rounding.
void FloatToUnorm16(const float* in, std::uint16_t* out, std::size_t count) {
  eachVector(in, out, count, 1, 1, [](const float* p, std::uint16_t* q) {
    const DF df;
    const VF v = hn::LoadU(df, p);
    const VF unit = hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(v), v), hn::Zero(df)), hn::Set(df, 1.0f));
    hn::StoreU(hn::DemoteTo(DU16(), hn::NearestInt(hn::Mul(unit, hn::Set(df, 65535.0f)))), DU16(), q);
  });
}

void FloatToSnorm16(const float* in, std::int16_t* out, std::size_t count) {
  eachVector(in, out, count, 1, 1, [](const float* p, std::int16_t* q) {
    const DF df;
    const VF v = hn::LoadU(df, p);
    const VF unit = hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(v), v), hn::Set(df, -1.0f)), hn::Set(df, 1.0f));
    hn::StoreU(hn::DemoteTo(DI16(), hn::NearestInt(hn::Mul(unit, hn::Set(df, 32767.0f)))), DI16(), q);
  });
}

void Premultiply(float* rgba, std::size_t pixels) {
  eachPixel(rgba, pixels, [](VF& r, VF& g, VF& b, VF& a) { r = hn::Mul(r, a), g = hn::Mul(g, a), b = hn::Mul(b, a); });
}

void Unpremultiply(float* rgba, std::size_t pixels) {
  eachPixel(rgba, pixels, [](VF& r, VF& g, VF& b, VF& a) {
    const auto some = hn::Ne(a, hn::Zero(DF()));
    r = hn::IfThenElseZero(some, hn::Div(r, a));
    g = hn::IfThenElseZero(some, hn::Div(g, a));
    b = hn::IfThenElseZero(some, hn::Div(b, a));
    a = hn::IfThenElseZero(some, a);
  });
}

void Opaque(float* rgba, std::size_t pixels) {
  eachPixel(rgba, pixels, [](VF&, VF&, VF&, VF& a) { a = hn::Set(DF(), 1.0f); });
}

void ClampPremultiplied(float* rgba, std::size_t pixels) {
  eachPixel(rgba, pixels, [](VF& r, VF& g, VF& b, VF& a) {
    const VF zero = hn::Zero(DF());
    r = hn::Min(hn::Max(r, zero), a), g = hn::Min(hn::Max(g, zero), a), b = hn::Min(hn::Max(b, zero), a);
    a = hn::Min(hn::Max(a, zero), a);
  });
}

void InvertAlpha(float* rgba, std::size_t pixels) {
  eachPixel(rgba, pixels, [](VF& r, VF& g, VF& b, VF& a) {
    const DF df;
    const VF one = hn::Set(df, 1.0f);
    const auto faint = hn::Lt(a, hn::Set(df, 0.001f));
    const VF rest = hn::Sub(one, a);
    r = hn::IfThenElse(faint, one, hn::Mul(hn::Div(r, a), rest));
    g = hn::IfThenElse(faint, one, hn::Mul(hn::Div(g, a), rest));
    b = hn::IfThenElse(faint, one, hn::Mul(hn::Div(b, a), rest));
    a = hn::IfThenElse(faint, one, rest);
  });
}

void Scale(float* values, float s, std::size_t count) {
  const DF df;
  const std::size_t n = hn::Lanes(df);
  const VF k = hn::Set(df, s);
  std::size_t i = 0;
  for (; i + n <= count; i += n) hn::StoreU(hn::Mul(hn::LoadU(df, values + i), k), df, values + i);
  for (; i < count; ++i) values[i] *= s;
}

void AlphaTimes(float* rgba, const float colour[4], std::size_t pixels) {
  const DF df;
  const VF c0 = hn::Set(df, colour[0]), c1 = hn::Set(df, colour[1]), c2 = hn::Set(df, colour[2]),
           c3 = hn::Set(df, colour[3]);
  eachPixel(rgba, pixels, [&](VF& r, VF& g, VF& b, VF& a) {
    r = hn::Mul(a, c0), g = hn::Mul(a, c1), b = hn::Mul(a, c2), a = hn::Mul(a, c3);
  });
}

// Row i of the matrix times (x, y, z, w), plus `add`.
struct Matrix {
  VF m[16];
  VF add[4];
  HWY_INLINE VF row(int i, VF x, VF y, VF z, VF w) const {
    return hn::MulAdd(m[4 * i + 3], w,
                      hn::MulAdd(m[4 * i + 2], z, hn::MulAdd(m[4 * i + 1], y, hn::MulAdd(m[4 * i], x, add[i]))));
  }
};

void YuvToRgb(float* rgba, const float matrix[16], const float offset[4], std::size_t pixels) {
  const DF df;
  Matrix k;
  for (int i = 0; i < 16; ++i) k.m[i] = hn::Set(df, matrix[i]);
  for (VF& v : k.add) v = hn::Zero(df);
  const VF o0 = hn::Set(df, offset[0]), o1 = hn::Set(df, offset[1]), o2 = hn::Set(df, offset[2]);
  const VF w = hn::Set(df, 1.0f + offset[3]);
  eachPixel(rgba, pixels, [&](VF& r, VF& g, VF& b, VF& a) {
    const VF y = hn::Add(r, o0), u = hn::Add(g, o1), v = hn::Add(b, o2);
    r = k.row(0, y, u, v, w), g = k.row(1, y, u, v, w), b = k.row(2, y, u, v, w), a = k.row(3, y, u, v, w);
  });
}

void RgbToYuv(float* rgba, const float matrix[16], const float offset[4], std::size_t pixels) {
  const DF df;
  Matrix k;
  for (int i = 0; i < 16; ++i) k.m[i] = hn::Set(df, matrix[i]);
  for (int i = 0; i < 4; ++i) k.add[i] = hn::Set(df, offset[i]);
  const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f);
  eachPixel(rgba, pixels, [&](VF& r, VF& g, VF& b, VF& a) {
    const VF x = hn::Min(hn::Max(r, zero), one), y = hn::Min(hn::Max(g, zero), one);
    const VF z = hn::Min(hn::Max(b, zero), one), w = hn::Min(hn::Max(a, zero), one);
    r = k.row(0, x, y, z, w), g = k.row(1, x, y, z, w), b = k.row(2, x, y, z, w), a = k.row(3, x, y, z, w);
  });
}

}  // namespace Kernels::PixelRows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Kernels::PixelRows {

HWY_EXPORT(Unorm8ToFloat);
HWY_EXPORT(Unorm16ToFloat);
HWY_EXPORT(Snorm16ToFloat);
HWY_EXPORT(Bgra8ToFloat);
HWY_EXPORT(FloatToUnorm8);
HWY_EXPORT(FloatToBgra8);
HWY_EXPORT(FloatToUnorm16);
HWY_EXPORT(FloatToSnorm16);
HWY_EXPORT(Premultiply);
HWY_EXPORT(Unpremultiply);
HWY_EXPORT(Opaque);
HWY_EXPORT(ClampPremultiplied);
HWY_EXPORT(InvertAlpha);
HWY_EXPORT(Scale);
HWY_EXPORT(AlphaTimes);
HWY_EXPORT(YuvToRgb);
HWY_EXPORT(RgbToYuv);

void unorm8ToFloat(const std::uint8_t* in, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Unorm8ToFloat)(in, out, count);
}
void unorm16ToFloat(const std::uint16_t* in, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Unorm16ToFloat)(in, out, count);
}
void snorm16ToFloat(const std::int16_t* in, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(Snorm16ToFloat)(in, out, count);
}
void bgra8ToFloat(const std::uint8_t* in, float* out, std::size_t pixels, bool opaque) {
  HWY_DYNAMIC_DISPATCH(Bgra8ToFloat)(in, out, pixels, opaque);
}
void floatToUnorm8(const float* in, std::uint8_t* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FloatToUnorm8)(in, out, count);
}
void floatToBgra8(const float* in, std::uint8_t* out, std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(FloatToBgra8)(in, out, pixels);
}
void floatToUnorm16(const float* in, std::uint16_t* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FloatToUnorm16)(in, out, count);
}
void floatToSnorm16(const float* in, std::int16_t* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(FloatToSnorm16)(in, out, count);
}
void premultiply(float* rgba, std::size_t pixels) { HWY_DYNAMIC_DISPATCH(Premultiply)(rgba, pixels); }
void unpremultiply(float* rgba, std::size_t pixels) { HWY_DYNAMIC_DISPATCH(Unpremultiply)(rgba, pixels); }
void opaque(float* rgba, std::size_t pixels) { HWY_DYNAMIC_DISPATCH(Opaque)(rgba, pixels); }
void clampPremultiplied(float* rgba, std::size_t pixels) { HWY_DYNAMIC_DISPATCH(ClampPremultiplied)(rgba, pixels); }
void invertAlpha(float* rgba, std::size_t pixels) { HWY_DYNAMIC_DISPATCH(InvertAlpha)(rgba, pixels); }
void scale(float* values, float s, std::size_t count) { HWY_DYNAMIC_DISPATCH(Scale)(values, s, count); }
void alphaTimes(float* rgba, const float colour[4], std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(AlphaTimes)(rgba, colour, pixels);
}
void yuvToRgb(float* rgba, const float matrix[16], const float offset[4], std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(YuvToRgb)(rgba, matrix, offset, pixels);
}
void rgbToYuv(float* rgba, const float matrix[16], const float offset[4], std::size_t pixels) {
  HWY_DYNAMIC_DISPATCH(RgbToYuv)(rgba, matrix, offset, pixels);
}

}  // namespace Kernels::PixelRows
#endif
