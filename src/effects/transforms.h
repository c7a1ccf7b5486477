#pragma once
// Position, scale, transparency, rotation, area expansion and invert.
#include "effects/builtin_effect_base.h"

namespace Effect {

class BasicMove final : public BuiltinEffectBase<BasicMove> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicMove;
  BasicMove() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicScale final : public BuiltinEffectBase<BasicScale> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicScale;
  BasicScale() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicAlpha final : public BuiltinEffectBase<BasicAlpha> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAlpha;
  BasicAlpha() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicAngle final : public BuiltinEffectBase<BasicAngle> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAngle;
  BasicAngle() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicExpand final : public BuiltinEffectBase<BasicExpand> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicExpand;
  BasicExpand() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

class BasicInvert final : public BuiltinEffectBase<BasicInvert> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicInvert;
  BasicInvert() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}
};

}  // namespace Effect
