#pragma once
// The lens blur.
#include "effects/builtin_effect_base.h"

namespace Effect {

class BokehFilter final : public BuiltinEffectBase<BokehFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokehFilter;
  BokehFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

}  // namespace Effect
