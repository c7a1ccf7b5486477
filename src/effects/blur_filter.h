#pragma once
// The blur.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"

namespace Effect {

class BokashiFilter final : public BuiltinEffectBase<BokashiFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokashiFilter;
  BokashiFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber light{items, L"光の強さ", 0, 0, 60, 0.1};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

}  // namespace Effect
