#pragma once
// The group control and the group audio control: control objects whose
// scope is the layers after them. The scene walk calls them once per frame
// (or audio block) when it meets them, with the enclosing control of the
// same kind, if any, in the context; the objects of the scope then read
// what the call left here: the group's world and view-projection matrices
// and its translation-only flag, or its two audio gains. Those stay valid
// until the same control's next call.
#include <cstdint>
#include <memory>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class GroupControl final : public BuiltinEffectBase<GroupControl, MoveEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupControl;
  GroupControl();

  // The matrices and the flag for the context's frame, composed with the
  // enclosing group's when the context names one.
  void controlVideo(Render::RenderObject& context) override;
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }
  // The context's placement moved by X, Y and Z; its anchors are drawn there.
  OutputView getOutputView(Render::RenderObject& context) override { return getControlOutputView(context); }

  // Rotation about z, then y, then x, the uniform scale, then the move.
  Matrix4 getLocalMatrix(const Render::RenderObject& context) const;
  // Only X and Y move at the context's frame.
  bool isTranslationOnly(const Render::RenderObject& context) const;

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
  bool translationOnly = true;  // it and every enclosing group only move in x and y
};

class GroupAudioControl final : public BuiltinEffectBase<GroupAudioControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGroupAudioControl;
  GroupAudioControl() : BuiltinEffectBase(kControl, kAudio, 2, L"オブジェクト制御") {}

  // The gains for the context's block, times the enclosing group's.
  void controlAudio(Render::RenderAudioObject& context) override;
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }

  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemNumber pan{items, L"左右", 0, -100, 100, 0.01};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};

  std::int32_t parentLayer = -1;  // written by the audio walk
  float leftGain = 1;
  float rightGain = 1;
};

}  // namespace Effect
