// Vectors of floats read from and written to the working format's half
// floats, with the same bits on every SIMD unit: infinity stays infinity,
// NaN stays NaN (made quiet, its top mantissa bits kept) and stores round
// to nearest even, as half-float instructions do. Units that have them use
// them; on the others Highway's conversion reads infinity and NaN as large
// numbers and truncates, so those units convert bit by bit here.
// Included inside a file that Highway compiles once per unit.
#if defined(KERNELS_HALF_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KERNELS_HALF_VECTORS_INL_H_
#undef KERNELS_HALF_VECTORS_INL_H_
#else
#define KERNELS_HALF_VECTORS_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace Kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2 && !defined(HWY_DISABLE_F16C)

HWY_INLINE hn::Vec<hn::ScalableTag<float>> loadHalf(const std::uint16_t* p) {
  using DF = hn::ScalableTag<float>;
  using DH = hn::Rebind<hwy::float16_t, DF>;
  return hn::PromoteTo(DF(), hn::LoadU(DH(), reinterpret_cast<const hwy::float16_t*>(p)));
}

HWY_INLINE void storeHalf(hn::Vec<hn::ScalableTag<float>> v, std::uint16_t* p) {
  using DH = hn::Rebind<hwy::float16_t, hn::ScalableTag<float>>;
  hn::StoreU(hn::DemoteTo(DH(), v), DH(), reinterpret_cast<hwy::float16_t*>(p));
}

#else

// Bits are shifted and added as unsigned lanes and compared as signed ones
// (every value compared is below 2^31).
HWY_INLINE hn::Vec<hn::ScalableTag<float>> loadHalf(const std::uint16_t* p) {
  using DF = hn::ScalableTag<float>;
  const DF df;
  const hn::RebindToUnsigned<DF> du;
  const hn::RebindToSigned<DF> di;
  const auto bits = hn::PromoteTo(du, hn::LoadU(hn::Rebind<std::uint16_t, DF>(), p));
  // Exponent and mantissa where a float keeps them.
  const auto shifted = hn::ShiftLeft<13>(hn::And(bits, hn::Set(du, 0x7fff)));
  const auto exponent = hn::BitCast(di, hn::And(shifted, hn::Set(du, 0x0f800000)));
  const auto normal = hn::Add(shifted, hn::Set(du, 112u << 23));
  // The mantissa times 2^-24, exact.
  const auto subnormal =
      hn::BitCast(du, hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<13>(shifted))), hn::Set(df, 0x1p-24f)));
  // All exponent bits: infinity, or NaN made quiet.
  const auto nan = hn::Gt(hn::BitCast(di, shifted), hn::Set(di, 0x0f800000));
  const auto special = hn::Or(hn::Or(shifted, hn::Set(du, 0x7f800000)),
                              hn::BitCast(du, hn::IfThenElseZero(nan, hn::Set(di, 0x00400000))));
  auto magnitude = hn::IfThenElse(hn::RebindMask(du, hn::Eq(exponent, hn::Zero(di))), subnormal, normal);
  magnitude = hn::IfThenElse(hn::RebindMask(du, hn::Eq(exponent, hn::Set(di, 0x0f800000))), special, magnitude);
  return hn::BitCast(df, hn::Or(magnitude, hn::ShiftLeft<16>(hn::And(bits, hn::Set(du, 0x8000)))));
}

HWY_INLINE void storeHalf(hn::Vec<hn::ScalableTag<float>> v, std::uint16_t* p) {
  using DF = hn::ScalableTag<float>;
  const DF df;
  const hn::RebindToUnsigned<DF> du;
  const hn::RebindToSigned<DF> di;
  const auto bits = hn::BitCast(du, v);
  const auto magnitude = hn::And(bits, hn::Set(du, 0x7fffffff));
  const auto signedMagnitude = hn::BitCast(di, magnitude);
  // Normal: the exponent rebased and the 13 bits below the half's mantissa
  // rounded to nearest even; a carry moves into the exponent, up to
  // infinity from 65520 on.
  const auto odd = hn::And(hn::ShiftRight<13>(magnitude), hn::Set(du, 1));
  const auto normal = hn::ShiftRight<13>(hn::Add(hn::Sub(magnitude, hn::Set(du, (112u << 23) - 0xfff)), odd));
  // Below the smallest normal half: added to 0.5, the sum keeps steps of
  // 2^-24, the subnormals' step, rounded by the unit to nearest even.
  const auto subnormal =
      hn::Sub(hn::BitCast(du, hn::Add(hn::BitCast(df, magnitude), hn::Set(df, 0.5f))), hn::Set(du, 0x3f000000));
  // From 65536 on (past the rounding above) infinity or NaN.
  const auto nan = hn::Gt(signedMagnitude, hn::Set(di, 0x7f800000));
  const auto special = hn::Or(
      hn::Set(du, 0x7c00),
      hn::IfThenElseZero(hn::RebindMask(du, nan),
                         hn::Or(hn::Set(du, 0x200), hn::ShiftRight<13>(hn::And(magnitude, hn::Set(du, 0x7fffff))))));
  auto half = hn::IfThenElse(hn::RebindMask(du, hn::Lt(signedMagnitude, hn::Set(di, 113 << 23))), subnormal, normal);
  half = hn::IfThenElse(hn::RebindMask(du, hn::Lt(signedMagnitude, hn::Set(di, 143 << 23))), half, special);
  half = hn::Or(half, hn::And(hn::ShiftRight<16>(bits), hn::Set(du, 0x8000)));
  hn::StoreU(hn::DemoteTo(hn::Rebind<std::uint16_t, DF>(), hn::BitCast(di, half)), hn::Rebind<std::uint16_t, DF>(), p);
}

#endif

}  // namespace Kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // KERNELS_HALF_VECTORS_INL_H_
