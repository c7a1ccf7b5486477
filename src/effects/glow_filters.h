#pragma once
// Glow, bloom and flash.
#include "effects/builtin_effect_base.h"

namespace Effect {

class GlowFilter final : public BuiltinEffectBase<GlowFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGlowFilter;
  GlowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class BloomFilter final : public BuiltinEffectBase<BloomFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBloomFilter;
  BloomFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

class FlashFilter final : public BuiltinEffectBase<FlashFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFlashFilter;
  FlashFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}
};

}  // namespace Effect
