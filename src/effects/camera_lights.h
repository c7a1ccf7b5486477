#pragma once
// The camera lights, the material setting and the camera options.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class CameraLight final : public BuiltinEffectBase<CameraLight> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLight;
  CameraLight() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}

  EffectItemNumber latitude{items, L"緯度", 0, -3600, 3600, 0.01};
  EffectItemNumber longitude{items, L"経度", 0, -3600, 3600, 0.01};
  EffectItemNumber tilt{items, L"傾き", 0, -3600, 3600, 0.01};
  EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
  EffectItemColor color{items, L"色", 0xffffff};
};

class CameraLightAmbient final : public BuiltinEffectBase<CameraLightAmbient> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightAmbient;
  CameraLightAmbient() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}

  EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
  EffectItemColor color{items, L"色", 0xffffff};
};

class CameraLightBloom final : public BuiltinEffectBase<CameraLightBloom> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightBloom;
  CameraLightBloom() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}

  EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
  EffectItemNumber spread{items, L"拡散", 400, 0, 2000, 1};
};

class MaterialSetting final : public BuiltinEffectBase<MaterialSetting> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaterialSetting;
  MaterialSetting() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}

  EffectItemNumber shine{items, L"光沢度", 70, 0, 100, 1};
};

class CameraOption final : public BuiltinEffectBase<CameraOption> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraOption;
  CameraOption() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}

  EffectItemSelect orientation{items, L"オブジェクトの向き", 0, {{L"標準", 0}, {L"カメラの方を向く", 3}}};
  EffectItemCheck hideBackFaces{items, L"裏面を表示しない", false};
};

}  // namespace Effect
