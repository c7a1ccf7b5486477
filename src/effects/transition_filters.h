#pragma once
// Fade, wipe and deinterlace.
#include "effects/builtin_effect_base.h"

namespace Effect {

class FadeFilter final : public BuiltinEffectBase<FadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFadeFilter;
  FadeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"切り替え効果") {}
};

class WipeFilter final : public BuiltinEffectBase<WipeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWipeFilter;
  WipeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"切り替え効果") {}
};

class DeinterlaceFilter final : public BuiltinEffectBase<DeinterlaceFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDeinterlaceFilter;
  DeinterlaceFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}
};

}  // namespace Effect
