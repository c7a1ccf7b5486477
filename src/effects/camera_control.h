#pragma once
// The camera control.
#include <array>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class CameraControl final : public BuiltinEffectBase<CameraControl, MoveEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraControl;
  CameraControl();
  EffectItemLayerRange* getLayerRange() override { return &layerRange; }
  // The context's placement moved by X, Y and Z; its anchors are drawn there.
  OutputView getOutputView(Render::RenderObject& context) override { return getControlOutputView(context); }

  EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
  EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
  EffectItemNumber z{items, L"Z", -1024, -100000, 100000, 0.01};
  EffectItemNumberGroup group{items, L"Group", {&x, &y, &z}};
  EffectItemNumber targetX{items, L"目標X", 0, -100000, 100000, 0.01};
  EffectItemNumber targetY{items, L"目標Y", 0, -100000, 100000, 0.01};
  EffectItemNumber targetZ{items, L"目標Z", 0, -100000, 100000, 0.01};
  EffectItemNumberGroup targetGroup{items, L"Group2", {&targetX, &targetY, &targetZ}};
  EffectItemLayerObject targetLayer{items, L"目標レイヤー", 0, 0, 1000, 1};
  EffectItemNumber roll{items, L"傾き", 0, -3600, 3600, 0.01};
  EffectItemNumber fieldOfView{items, L"視野角", 0, 0, 120, 0.01};
  EffectItemLayerRange layerRange{items, L"対象レイヤー数", 0, 0, 1000};

  Matrix4 viewProjection;
  // Where the camera looks, for objects that face it.
  std::array<float, 3> look{0, 0, 1};
  // Where the focus object lies, set while its anchors are drawn.
  std::array<float, 3> target{};
};

}  // namespace Effect
