#pragma once
// The glow, bloom and flash: the bright parts of the image pulled out,
// spread (by the shared blur, by rays, or by the radial blur) and added
// back as light. All draw on the render thread that drives the immediate
// context.
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"
#include "media/shader.h"

namespace Effect {

class GlowFilter final : public BuiltinEffectBase<GlowFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGlowFilter;
  GlowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader ray;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // One ray of length x (and x × ratio backwards) at the angle in degrees,
  // added onto the canvas; nothing when x ≤ 0.
  void drawRay(Media::ResourceBuffer& canvas, Media::ResourceBuffer& light, float length, float ratio, float angle);
  // The layer added onto the canvas, centre on centre.
  static void addCentered(Media::ResourceBuffer& canvas, Media::ResourceBuffer& layer);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 40, 0, 500, 0.01};
  EffectItemNumber spread{items, L"拡散", 50, 0, 500, 1};
  EffectItemNumber angle{items, L"角度", 25, -3600, 3600, 0.01};
  EffectItemNumber threshold{items, L"しきい値", 80, 0, 200, 0.1};
  EffectItemNumber ratio{items, L"比率", 100, 0, 100, 0.1};
  EffectItemNumber blur{items, L"ぼかし", 1, 0, 50, 1};
  EffectItemSelect shape{items,
                         L"形状",
                         1,
                         {{L"通常", 0},
                          {L"クロス(4本)", 1},
                          {L"クロス(6本)", 2},
                          {L"クロス(8本)", 3},
                          {L"クロス(10本)", 4},
                          {L"クロス(12本)", 5},
                          {L"ライン", 6}}};
  EffectItemColor lightColor{items, L"光色", 0xffffff, kItemColorOptional, true};
  EffectItemCheck lightOnly{items, L"光成分のみ", false};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class BloomFilter final : public BuiltinEffectBase<BloomFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBloomFilter;
  BloomFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // The light blurred with the radius and added onto the canvas, centred;
  // the light is consumed.
  static void addBlurredLayer(Media::ResourceBuffer& canvas, std::unique_ptr<Media::ResourceBuffer> light,
                              std::int32_t radius, bool keepSize);

  EffectItemNumber strength{items, L"強さ", 100, 0, 500, 0.1};
  EffectItemNumber spread{items, L"拡散", 250, 10, 1000, 1};
  EffectItemNumber threshold{items, L"しきい値", 80, 0, 200, 0.1};
  EffectItemNumber spreadSpeed{items, L"拡散速度", 0, 0, 60, 1};
  EffectItemColor lightColor{items, L"光色", 0xffffff, kItemColorOptional, true};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class FlashFilter final : public BuiltinEffectBase<FlashFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFlashFilter;
  FlashFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber x{items, L"X", 0, -2000, 2000, 0.1};
  EffectItemNumber y{items, L"Y", 0, -2000, 2000, 0.1};
  EffectItemSelect blend{items, L"合成モード", 0, {{L"前方に合成", 0}, {L"後方に合成", 1}, {L"光成分のみ", 2}}};
  EffectItemColor lightColor{items, L"光色", 0xffffff, kItemColorOptional, true};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

}  // namespace Effect
