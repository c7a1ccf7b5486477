#pragma once
// The time control.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class TimeControl final : public BuiltinEffectBase<TimeControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kTimeControl;
  TimeControl() : BuiltinEffectBase(kControl, kVideoAudio, 5, L"オブジェクト制御") {}
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }

  EffectItemNumber position{items, L"位置", 0, 0, 100, 0.001};
  EffectItemInteger repeat{items, L"繰り返し", 1, 1, 100};
  EffectItemInteger frameDrop{items, L"コマ落ち", 1, 1, 100};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};
};

}  // namespace Effect
