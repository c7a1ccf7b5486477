#pragma once
// The noise filter.
#include "effects/builtin_effect_base.h"

namespace Effect {

class NoiseFilter final : public BuiltinEffectBase<NoiseFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseFilter;
  NoiseFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

}  // namespace Effect
