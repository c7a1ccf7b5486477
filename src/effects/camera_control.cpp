#include "effects/camera_control.h"

namespace Effect {

CameraControl::CameraControl() : BuiltinEffectBase(kControl, kVideo, 4, L"オブジェクト制御") {
  anchorGroup = &group;
  targetLayer.zeroLabel = L"---";
  fieldOfView.zeroLabel = L"既定値";
}

}  // namespace Effect
