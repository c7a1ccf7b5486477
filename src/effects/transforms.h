#pragma once
// Position, scale, transparency, rotation, area expansion and invert.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class BasicMove final : public BuiltinEffectBase<BasicMove> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicMove;
  BasicMove() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
};

class BasicScale final : public BuiltinEffectBase<BasicScale> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicScale;
  BasicScale() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}

  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
  EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
  EffectItemNumber z{items, L"Z", 100, 0, 10000, 0.001};
};

class BasicAlpha final : public BuiltinEffectBase<BasicAlpha> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAlpha;
  BasicAlpha() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}

  EffectItemNumber transparency{items, L"透明度", 0, 0, 100, 0.01};
};

class BasicAngle final : public BuiltinEffectBase<BasicAngle> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicAngle;
  BasicAngle() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}

  EffectItemNumber x{items, L"X", 0, -3600, 3600, 0.01};
  EffectItemNumber y{items, L"Y", 0, -3600, 3600, 0.01};
  EffectItemNumber z{items, L"Z", 0, -3600, 3600, 0.01};
};

class BasicExpand final : public BuiltinEffectBase<BasicExpand> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicExpand;
  BasicExpand() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}

  EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
  EffectItemCheck fill{items, L"塗りつぶし", false};
};

class BasicInvert final : public BuiltinEffectBase<BasicInvert> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBasicInvert;
  BasicInvert() : BuiltinEffectBase(kFilter, kVideo, 1, L"基本効果") {}

  EffectItemCheck flipVertical{items, L"上下反転", false};
  EffectItemCheck flipHorizontal{items, L"左右反転", false};
  EffectItemCheck invertLuminance{items, L"輝度反転", false};
  EffectItemCheck invertHue{items, L"色相反転", false};
  EffectItemCheck invertAlpha{items, L"透明度反転", false};
};

}  // namespace Effect
