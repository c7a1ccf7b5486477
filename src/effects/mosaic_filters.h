#pragma once
// The mosaic and the noise reduction.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class MosaicFilter final : public BuiltinEffectBase<MosaicFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMosaicFilter;
  MosaicFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  EffectItemNumber size{items, L"サイズ", 12, 1, 2000, 1};
};

class NoiseReductionFilter final : public BuiltinEffectBase<NoiseReductionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseReductionFilter;
  NoiseReductionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber range{items, L"範囲", 2, 1, 8, 1};
  EffectItemNumber threshold{items, L"しきい値", 20, 0, 200, 1};
};

}  // namespace Effect
