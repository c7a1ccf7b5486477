#pragma once
// The border and the drop shadow. The border surrounds the object's shape
// with a soft band of a colour or of a tiled pattern image and draws the
// object over it; the shadow is a blurred, tinted silhouette behind the
// object on an enlarged image, or drawn into the frame as an object of its
// own. Both draw on the render thread that drives the immediate context.
#include <cstdint>
#include <memory>
#include <string>

#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"
#include "system/color.h"

namespace Effect {

class BorderFilter final : public BuiltinEffectBase<BorderFilter>, public Cache::CacheInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBorderFilter;
  BorderFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader directColor;
    Media::PixelShader directPattern;
    Media::PixelShader sampledColor;
    Media::PixelShader sampledPattern;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  struct Constant {
    float color[4];
    float offset[2];
    float step[2];
    float ratio[2];
    std::int32_t range;
    float inverseRange;
    float limit;
    float padding[3];
  };
  // How long a frame waits for its pattern image before it draws the band
  // in its colour.
  static constexpr std::uint32_t kPatternWaitMilliseconds = 3000;

  void prepareVideo(Render::RenderObject& context) override;
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // The band alone around the source, (width + 2e) x (height + 2e); the
  // source is read, not consumed.
  std::unique_ptr<Media::ResourceBuffer> drawBorder(Media::ResourceBuffer& source, std::int32_t e, std::int32_t b,
                                                    const System::RGBA& color, const std::wstring& patternPath);

  std::shared_ptr<CommonResource> common;

  EffectItemNumber size{items, L"サイズ", 5, 0, 500, 1};
  EffectItemNumber blur{items, L"ぼかし", 5, 0, 100, 1};
  EffectItemColor color{items, L"縁色", 0xffffff};
  EffectItemFile pattern{items, L"パターン画像", L"ImageFile"};

 private:
  std::unique_ptr<Media::ResourceBuffer> loadPattern(const std::wstring& path);
};

class DropShadowFilter final : public BuiltinEffectBase<DropShadowFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDropShadowFilter;
  DropShadowFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"装飾") {}

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber x{items, L"X", -40, -1000, 1000, 1};
  EffectItemNumber y{items, L"Y", 24, -1000, 1000, 1};
  EffectItemNumber density{items, L"濃さ", 40, 0, 100, 0.1};
  EffectItemNumber spread{items, L"拡散", 10, 0, 500, 1};
  EffectItemColor color{items, L"影色", 0x000000};
  EffectItemCheck separate{items, L"影を別オブジェクトで描画", false};
};

}  // namespace Effect
