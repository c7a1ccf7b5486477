#pragma once
// The border and the drop shadow.
#include "effects/builtin_effect_base.h"

namespace Effect {

class BorderFilter final : public BuiltinEffectBase<BorderFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderFilter;
  BorderFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}
};

class DropShadowFilter final : public BuiltinEffectBase<DropShadowFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDropShadowFilter;
  DropShadowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}
};

}  // namespace Effect
