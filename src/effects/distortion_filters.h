#pragma once
// Ripple, raster, polar transform, displacement map, resize and quake.
#include "effects/builtin_effect_base.h"

namespace Effect {

class RippleFilter final : public BuiltinEffectBase<RippleFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kRippleFilter;
  RippleFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class RasterFilter final : public BuiltinEffectBase<RasterFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kRasterFilter;
  RasterFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class PolarFilter final : public BuiltinEffectBase<PolarFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kPolarFilter;
  PolarFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class DisplacementFilter final : public BuiltinEffectBase<DisplacementFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDisplacementFilter;
  DisplacementFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class ResizeFilter final : public BuiltinEffectBase<ResizeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kResizeFilter;
  ResizeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}
};

class QuakeFilter final : public BuiltinEffectBase<QuakeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kQuakeFilter;
  QuakeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}
};

}  // namespace Effect
