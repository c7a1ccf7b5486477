#pragma once
// The radial, directional and border blurs.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"

namespace Effect {

class BlurFilter final : public BuiltinEffectBase<BlurFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurFilter;
  BlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  EffectItemNumber range{items, L"範囲", 20, 0, 80, 0.01};
  EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
  EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BlurDirectionFilter final : public BuiltinEffectBase<BlurDirectionFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurDirectionFilter;
  BlurDirectionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  EffectItemNumber range{items, L"範囲", 20, 0, 1000, 1};
  EffectItemNumber angle{items, L"角度", 50, -3600, 3600, 0.01};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BorderBlurFilter final : public BuiltinEffectBase<BorderBlurFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderBlurFilter;
  BorderBlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemCheck alphaBoundary{items, L"透明度の境界をぼかす", false};
};

}  // namespace Effect
