#pragma once
// The radial, directional and edge blurs.
#include "effects/builtin_effect_base.h"

namespace Effect {

class BlurFilter final : public BuiltinEffectBase<BlurFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurFilter;
  BlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class BlurDirectionFilter final : public BuiltinEffectBase<BlurDirectionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurDirectionFilter;
  BlurDirectionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

class BorderBlurFilter final : public BuiltinEffectBase<BorderBlurFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderBlurFilter;
  BorderBlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}
};

}  // namespace Effect
