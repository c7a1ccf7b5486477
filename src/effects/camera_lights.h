#pragma once
// The camera lights, the material setting and the camera options.
#include "effects/builtin_effect_base.h"

namespace Effect {

class CameraLight final : public BuiltinEffectBase<CameraLight> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLight;
  CameraLight() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
};

class CameraLightAmbient final : public BuiltinEffectBase<CameraLightAmbient> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightAmbient;
  CameraLightAmbient() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
};

class CameraLightBloom final : public BuiltinEffectBase<CameraLightBloom> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightBloom;
  CameraLightBloom() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
};

class MaterialSetting final : public BuiltinEffectBase<MaterialSetting> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaterialSetting;
  MaterialSetting() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}
};

class CameraOption final : public BuiltinEffectBase<CameraOption> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraOption;
  CameraOption() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}
};

}  // namespace Effect
