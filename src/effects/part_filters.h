#pragma once
// The partial filter and object division.
#include "effects/builtin_effect_base.h"

namespace Effect {

class PartEffect final : public BuiltinEffectBase<PartEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kPartEffect;
  PartEffect() : BuiltinEffectBase(kControl, kVideo, 1, L"") {}
};

class ObjectDivide final : public BuiltinEffectBase<ObjectDivide> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kObjectDivide;
  ObjectDivide() : BuiltinEffectBase(kFilter, kVideo, 1, L"配置") {}
};

}  // namespace Effect
