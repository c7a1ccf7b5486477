#pragma once
// The camera control.
#include <array>

#include "effects/builtin_effect_base.h"

namespace Effect {

class CameraControl final : public BuiltinEffectBase<CameraControl> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraControl;
  CameraControl() : BuiltinEffectBase(kControl, kVideo, 4, L"オブジェクト制御") {}
  Matrix4 viewProjection;
  // Where the camera looks, for objects that face it.
  std::array<float, 3> look{0, 0, 1};
  // Where the focus object lies, set while its anchors are drawn.
  std::array<float, 3> target{};
};

}  // namespace Effect
