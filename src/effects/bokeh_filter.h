#pragma once
// The lens blur: every pixel becomes the mean of the source under an
// aperture shaped like a figure of the figure list, in the exponential
// light space of the blur so that highlights open into discs of that
// shape. Apertures wider than 80 pixels gather from a copy averaged down
// by an integer factor, so no gather reads more than 80 taps per side.
// Draws on the render thread that drives the immediate context.
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"
#include "media/direct3d_service.h"
#include "media/shader.h"
#include "media/shader_resource.h"

namespace Effect {

class BokehFilter final : public BuiltinEffectBase<BokehFilter>,
                          public Media::Direct3DInstance,
                          public Resource::FigureResource {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBokehFilter;
  BokehFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader zeroEdge;
    Media::PixelShader clampEdge;
    Media::PixelShader sampled;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  struct Constant {
    float offset[2];
    float step[2];
    float ratio[2];
    std::int32_t sampleNum;
    float unused;
  };
  // Widest aperture gathered tap by tap.
  static constexpr std::int32_t kDirectLimit = 80;

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // The image blurred under figure `figure` of radius r: 2r larger on each
  // axis, or its own size with the edges repeated when `keep`. Radius 0,
  // or a figure the list does not hold, returns the image as it is.
  std::unique_ptr<Media::ResourceBuffer> lensBlur(std::unique_ptr<Media::ResourceBuffer> image, std::int32_t figure,
                                                  std::int32_t r, bool keep);
  // The gather of lensBlur under an aperture mask made for radius r (its
  // side: 2r + 1 taps, or the downscaled count above kDirectLimit).
  std::unique_ptr<Media::ResourceBuffer> gather(std::unique_ptr<Media::ResourceBuffer> image,
                                                Media::ResourceBuffer& aperture, std::int32_t r, bool keep);
  // Taps per side of the aperture for radius r.
  static std::int32_t apertureSide(std::int32_t r);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber light{items, L"光の強さ", 32, 0, 60, 0.1};
  EffectItemSelect shape{items, L"形状", 1, figureNameList()};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

}  // namespace Effect
