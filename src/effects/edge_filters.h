#pragma once
// The bevel, edge extraction and sharpen: single passes over each pixel's
// neighbourhood (sharpen over the shared blur), drawn on the render thread
// that drives the immediate context.
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"

namespace Effect {

class BevelFilter final : public BuiltinEffectBase<BevelFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBevelFilter;
  BevelFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader bevel;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber width{items, L"幅", 4, 0, 100, 1};
  EffectItemNumber height{items, L"高さ", 1, 0, 3, 0.01};
  EffectItemNumber angle{items, L"角度", 45, -3600, 3600, 0.01};
};

class EdgeFilter final : public BuiltinEffectBase<EdgeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kEdgeFilter;
  EdgeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") { luminanceEdges.notify = alphaEdges.notify = true; }

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader color;
    Media::PixelShader luminance;
    Media::PixelShader alpha;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // Keeps the two checks exclusive.
  bool notifyEvent(NotifyEvent& event) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 1000, 0.1};
  EffectItemNumber threshold{items, L"しきい値", 0, -100, 100, 0.01};
  EffectItemColor color{items, L"色", 0xffffff};
  EffectItemCheck luminanceEdges{items, L"輝度エッジを抽出", true};
  EffectItemCheck alphaEdges{items, L"透明度エッジを抽出", false};
};

class ShapeFilter final : public BuiltinEffectBase<ShapeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kShapeFilter;
  ShapeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader sharpen;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 50, 0, 800, 0.1};
  EffectItemNumber range{items, L"範囲", 5, 0, 100, 1};
};

}  // namespace Effect
