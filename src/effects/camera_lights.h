#pragma once
// The camera lights, the material setting and the camera options. The
// directional and ambient lights add an entry to the frame's light list
// when a camera's scope starts; the bloom makes the over-bright parts of
// the lit frame glow when it ends. The options and the material pass an
// object's image through and set what its drawing under a camera reads.
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

class CameraLight final : public BuiltinEffectBase<CameraLight> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLight;
  CameraLight() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
  void prepareVideo(Render::RenderObject& context) override;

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
  void prepareVideo(Render::RenderObject& context) override;

  EffectItemNumber brightness{items, L"明るさ", 50, 0, 200, 0.01};
  EffectItemColor color{items, L"色", 0xffffff};
};

class CameraLightBloom final : public BuiltinEffectBase<CameraLightBloom> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraLightBloom;
  CameraLightBloom() : BuiltinEffectBase(kFilter, kCameraLight, 4, L"カメラ制御") {}
  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader horizontal;  // box sums along rows and columns
    Media::PixelShader vertical;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  void controlVideo(Render::RenderObject& context) override;

  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
  EffectItemNumber spread{items, L"拡散", 400, 0, 2000, 1};
};

class MaterialSetting final : public BuiltinEffectBase<MaterialSetting> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaterialSetting;
  MaterialSetting() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber shine{items, L"光沢度", 70, 0, 100, 1};
};

class CameraOption final : public BuiltinEffectBase<CameraOption> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kCameraOption;
  CameraOption() : BuiltinEffectBase(kFilter, kVideo, 1, L"カメラ制御") {}
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemSelect orientation{items, L"オブジェクトの向き", 0, {{L"標準", 0}, {L"カメラの方を向く", 3}}};
  EffectItemCheck hideBackFaces{items, L"裏面を表示しない", false};
};

}  // namespace Effect
