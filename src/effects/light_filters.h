#pragma once
// The diffuse light (a blurred, brightened copy laid over the object) and
// the light (coloured light falling in from the edges of the object's
// alpha, and a halo around it). Both draw on the render thread that drives
// the immediate context.
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"
#include "media/shader.h"

namespace Effect {

class DiffusionFilter final : public BuiltinEffectBase<DiffusionFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDiffusionFilter;
  DiffusionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader diffusion;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 50, 0, 100, 0.1};
  EffectItemNumber spread{items, L"拡散", 12, 0, 500, 1};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class LightFilter final : public BuiltinEffectBase<LightFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLightFilter;
  LightFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader horizontalExpand;
    Media::PixelShader verticalExpandAlpha;
    Media::PixelShader horizontal;
    Media::PixelShader verticalAlpha;
    Media::PixelShader verticalInverseAlpha;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 300, 0.1};
  EffectItemNumber spread{items, L"拡散", 25, 0, 500, 1};
  EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.1};
  EffectItemCheck backLight{items, L"逆光", false};
  EffectItemColor color{items, L"色", 0xffffff};
};

}  // namespace Effect
