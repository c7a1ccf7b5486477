#pragma once
// The group control and the group audio control.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class GroupControl final : public BuiltinEffectBase<GroupControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupControl;
  GroupControl() : BuiltinEffectBase(kControl, kVideo, 1, L"オブジェクト制御") {}
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
  EffectItemNumber rotationX{items, L"X軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationY{items, L"Y軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber rotationZ{items, L"Z軸回転", 0, -3600, 3600, 0.01};
  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};

  std::int32_t parentLayer = -1;  // the enclosing group's layer, written by the scene walk
  // What the objects in its scope are placed and projected with, refreshed
  // as it renders.
  Matrix4 world;
  Matrix4 viewProjection;
  bool translationOnly = true;  // it only moves its objects in x and y
};

class GroupAudioControl final : public BuiltinEffectBase<GroupAudioControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupAudioControl;
  GroupAudioControl() : BuiltinEffectBase(kControl, kAudio, 2, L"オブジェクト制御") {}
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};

  std::int32_t parentLayer = -1;  // written by the audio walk
};

}  // namespace Effect
