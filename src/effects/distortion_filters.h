#pragma once
// The ripple, raster, polar transform, displacement map, resize and quake:
// pixels or the whole object moved. The image filters draw on the render
// thread that drives the immediate context; the quake only moves the
// object.
#include <cstdint>
#include <memory>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

class RippleFilter final : public BuiltinEffectBase<RippleFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kRippleFilter;
  RippleFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") { anchorGroup = &group; }

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&centerX, &centerY}, true};
  EffectItemNumber width{items, L"幅", 30, 1, 400, 0.1};
  EffectItemNumber height{items, L"高さ", 15, -400, 400, 0.1};
  EffectItemNumber speed{items, L"速度", 150, -2000, 2000, 0.1};
  EffectItemInteger count{items, L"波紋数", 0, 0, 100};
  EffectItemInteger interval{items, L"波紋間隔", 0, 0, 100};
  EffectItemInteger amplify{items, L"増幅減衰回数", 0, -100, 100};
};

class RasterFilter final : public BuiltinEffectBase<RasterFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kRasterFilter;
  RasterFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader horizontal;
    Media::PixelShader vertical;
    Media::PixelShader horizontalRandom;
    Media::PixelShader verticalRandom;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  // Random amplitudes need the smoothed noise table (Media::LookupTables);
  // without it the image passes.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber width{items, L"横幅", 100, 0, 2000, 1};
  EffectItemNumber height{items, L"高さ", 100, 0, 2000, 1};
  EffectItemNumber cycle{items, L"周期", 1, -40, 40, 0.01};
  EffectItemCheck vertical{items, L"縦ラスター", false};
  EffectItemCheck randomAmplitude{items, L"ランダム振幅", false};
};

class PolarFilter final : public BuiltinEffectBase<PolarFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kPolarFilter;
  PolarFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  // A square image; the pivot moves to its centre.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber centerWidth{items, L"中心幅", 0, 0, 2000, 1};
  EffectItemNumber zoom{items, L"拡大率", 100, 100, 800, 0.01};
  EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber swirl{items, L"渦巻", 0, -8, 8, 0.001};
};

class DisplacementFilter final : public BuiltinEffectBase<DisplacementFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDisplacementFilter;
  DisplacementFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") { anchorGroup = &group; }

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader move;
    Media::PixelShader rotate;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  void prepareVideo(Render::RenderObject& context) override;
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // A changed item rebuilds the settings, whose rows follow the method.
  bool notifyEvent(NotifyEvent& event) override;
  void updateItemState() override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
  EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&x, &y}, true};
  EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{items, L"サイズ", 200, 0, 4000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.001};
  EffectItemNumber blur{items, L"ぼかし", 5, 0, 1000, 1};
  EffectItemNumber moveX{items, L"変形X", 0, -5000, 5000, 0.01};
  EffectItemNumber moveY{items, L"変形Y", 0, -5000, 5000, 0.01};
  EffectItemNumber scale{items, L"拡大変形", 0, -5000, 5000, 0.01};
  EffectItemNumber scaleAspect{items, L"拡大縦横", 0, -100, 100, 0.001};
  EffectItemNumber turn{items, L"回転変形", 0, -5000, 5000, 0.01};
  EffectItemSelect method{items, L"変形方法", 0, {{L"移動変形", 0}, {L"拡大変形", 1}, {L"回転変形", 2}}};
  EffectItemMaskSelect map{items, L"マップの種類", &fitToScene};
  EffectItemCheck fitToScene{items, L"シーンの長さを合わせる", false};
  EffectItemCheck fitToImage{items, L"元のサイズに合わせる", false};
};

class ResizeFilter final : public BuiltinEffectBase<ResizeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kResizeFilter;
  ResizeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"変形") {}

  // None when a side comes to less than one pixel.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber zoom{items, L"拡大率", 100, 0, 10000, 0.001};
  EffectItemNumber x{items, L"X", 100, 0, 10000, 0.001};
  EffectItemNumber y{items, L"Y", 100, 0, 10000, 0.001};
  EffectItemCheck nearest{items, L"補間なし", false};
  EffectItemCheck inPixels{items, L"ピクセル数でサイズ指定", false};
};

class QuakeFilter final : public BuiltinEffectBase<QuakeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kQuakeFilter;
  QuakeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}

  // The image passes; the object's offsets move.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber x{items, L"X", 10, -500, 500, 1};
  EffectItemNumber y{items, L"Y", 10, -500, 500, 1};
  EffectItemNumber z{items, L"Z", 0, -500, 500, 1};
  EffectItemNumber period{items, L"周期", 1, 1, 100, 1};
  EffectItemCheck randomStrength{items, L"ランダムに強さを変える", true};
  EffectItemCheck complex{items, L"複雑に振動", false};
};

}  // namespace Effect
