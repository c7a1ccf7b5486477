#pragma once
// The mosaic (blocks of their average colour on a grid centred on the
// image) and the noise reduction (each pixel pulled towards its similar
// neighbours). Both draw on the render thread that drives the immediate
// context.
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

class MosaicFilter final : public BuiltinEffectBase<MosaicFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMosaicFilter;
  MosaicFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader block;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber size{items, L"サイズ", 12, 1, 2000, 1};
};

class NoiseReductionFilter final : public BuiltinEffectBase<NoiseReductionFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kNoiseReductionFilter;
  NoiseReductionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader reduce;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber range{items, L"範囲", 2, 1, 8, 1};
  EffectItemNumber threshold{items, L"しきい値", 20, 0, 200, 1};
};

}  // namespace Effect
