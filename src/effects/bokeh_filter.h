#pragma once
// The lens blur.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"
#include "media/direct3d_service.h"
#include "media/shader_resource.h"

namespace Effect {

class BokehFilter final : public BuiltinEffectBase<BokehFilter>,
                          public Media::Direct3DInstance,
                          public Resource::FigureResource {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokehFilter;
  BokehFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber light{items, L"光の強さ", 32, 0, 60, 0.1};
  EffectItemSelect shape{items, L"形状", 1, figureNameList()};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

}  // namespace Effect
