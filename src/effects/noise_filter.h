#pragma once
// The noise filter: the object's alpha, or its brightness, multiplied by
// an animated fractal value noise over the lookup tables of the device
// layer's port (without them the image passes). It draws on the render
// thread that drives the immediate context.
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class NoiseFilter final : public BuiltinEffectBase<NoiseFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseFilter;
  NoiseFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  // In place: the image keeps its size.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 200, 0.1};
  EffectItemNumber speedX{items, L"速度X", 0, -800, 800, 0.1};
  EffectItemNumber speedY{items, L"速度Y", 0, -800, 800, 0.1};
  EffectItemNumber changeSpeed{items, L"変化速度", 0, 0, 800, 0.1};
  EffectItemNumber cycleX{items, L"周期X", 1, 0, 100, 0.01};
  EffectItemNumber cycleY{items, L"周期Y", 1, 0, 100, 0.01};
  EffectItemNumber threshold{items, L"しきい値", 0, 0, 100, 0.1};
  EffectItemInteger seed{items, L"シード", 0, 0, 100};
  EffectItemSelect blend{items, L"合成モード", 0, {{L"アルファ値と乗算", 0}, {L"明るさと乗算", 1}}};
  EffectItemSelect type{items,
                        L"ノイズの種類",
                        0,
                        {{L"Type1", 0}, {L"Type2", 1}, {L"Type3", 2}, {L"Type4", 3}, {L"Type5", 4}, {L"Type6", 5}}};
};

}  // namespace Effect
