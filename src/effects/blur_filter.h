#pragma once
// The blur.
#include "effects/builtin_effect_base.h"

namespace Effect {

class BokashiFilter final : public BuiltinEffectBase<BokashiFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokashiFilter;
  BokashiFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

}  // namespace Effect
