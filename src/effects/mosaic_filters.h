#pragma once
// Mosaic and noise reduction.
#include "effects/builtin_effect_base.h"

namespace Effect {

class MosaicFilter final : public BuiltinEffectBase<MosaicFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMosaicFilter;
  MosaicFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

class NoiseReductionFilter final : public BuiltinEffectBase<NoiseReductionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseReductionFilter;
  NoiseReductionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

}  // namespace Effect
