#pragma once
// The radial, directional and border blurs. The radial blur's pass is a
// routine that flash and the scene change share, run on the registered
// prototype (radialBlurPrototype). All draw on the render thread that
// drives the immediate context.
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"
#include "media/shader.h"

namespace Effect {

class BlurFilter final : public BuiltinEffectBase<BlurFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurFilter;
  BlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader radial;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  struct Constant {
    std::int32_t sampleNum;
    float sampleStep;
    float center[2];
    float offset[2];
    float padding[2];
  };
  // Where the streaks of a radial blur reach, in source pixels, and how
  // many samples they take.
  struct Bounds {
    std::int32_t left, top, right, bottom;
    std::int32_t sampleNum;
  };
  static Bounds radialBounds(std::uint32_t width, std::uint32_t height, float range, float x, float y);

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // Streaks towards (x, y) from the image centre, range per cent of the
  // distance; the source is read. A growing image moves `center` (the
  // drawing centre) by half its unequal growth.
  std::unique_ptr<Media::ResourceBuffer> radialBlur(Media::ResourceBuffer& source, float center[2], float range,
                                                    float x, float y, bool keepSize);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber range{items, L"範囲", 20, 0, 80, 0.01};
  EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
  EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BlurDirectionFilter final : public BuiltinEffectBase<BlurDirectionFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBlurDirectionFilter;
  BlurDirectionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader directional;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::unique_ptr<Media::ResourceBuffer> directionalBlur(Media::ResourceBuffer& source, float range, float angle,
                                                         float stepRatio, bool keepSize);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber range{items, L"範囲", 20, 0, 1000, 1};
  EffectItemNumber angle{items, L"角度", 50, -3600, 3600, 0.01};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BorderBlurFilter final : public BuiltinEffectBase<BorderBlurFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderBlurFilter;
  BorderBlurFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"ぼかし") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader fade;
    Media::PixelShader horizontal;
    Media::PixelShader vertical;
    Media::PixelShader combine;
  };

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  std::shared_ptr<CommonResource> common;

  EffectItemNumber range{items, L"範囲", 5, 0, 1000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemCheck alphaBoundary{items, L"透明度の境界をぼかす", false};
};

// The registered "放射ブラー" prototype; "default effect not found" when
// there is none.
BlurFilter& radialBlurPrototype();

// The constants of the smear shaders (directional blur and glow rays).
struct SmearConstant {
  float offset[2];
  float step[2];
  float stepRatio;
  std::int32_t sampleNum;
  float padding[2];
};

}  // namespace Effect
