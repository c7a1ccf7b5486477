#pragma once
// Diffuse light and light.
#include "effects/builtin_effect_base.h"

namespace Effect {

class DiffusionFilter final : public BuiltinEffectBase<DiffusionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDiffusionFilter;
  DiffusionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class LightFilter final : public BuiltinEffectBase<LightFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLightFilter;
  LightFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

}  // namespace Effect
