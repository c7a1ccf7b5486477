#pragma once
// The colour-range conversion and the chroma, luminance and colour keys:
// pixels compared with a key colour or luma in the fixed BT.601 sets made
// transparent, or recoloured. They draw on the render thread that drives
// the immediate context.
#include <cstdint>
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/shader.h"
#include "system/color.h"

namespace Effect {

class ColorChangeFilter final : public BuiltinEffectBase<ColorChangeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorChangeFilter;
  ColorChangeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader plain;
    Media::PixelShader erode;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  // Borrows the key map of the registered chroma key ("default effect not
  // found" without one).
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber hueRange{items, L"色相範囲", 16, 0, 256, 1};
  EffectItemNumber saturationRange{items, L"彩度範囲", 96, 0, 256, 1};
  EffectItemNumber edge{items, L"境界補正", 1, 0, 8, 1};
  EffectItemColor before{items, L"変換前の色", 0xffffff, kItemColorOptional, true};
  EffectItemColor after{items, L"変換後の色", 0xffffff, kItemColorOptional};
  EffectItemCheck correctColor{items, L"色彩補正", false};
};

class ChromaKeyFilter final : public BuiltinEffectBase<ChromaKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kChromaKeyFilter;
  ChromaKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader keyMap;
    Media::PixelShader combine;
    Media::PixelShader combineErode;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  // A new image of the source's size holding per pixel (spill factor, U,
  // V, key alpha), the key alpha 0 inside the hue and saturation ranges
  // (0 ... 256) around the key; the constants of the combine pass stay in
  // the resource. Null without a device.
  std::unique_ptr<Media::ResourceBuffer> createKeyMap(Media::ResourceBuffer& source, const System::RGBA& key,
                                                      float hueRange, float saturationRange, std::int32_t erosion,
                                                      bool correctColor, bool correctTransparency);
  std::shared_ptr<CommonResource> common;

  EffectItemNumber hueRange{items, L"色相範囲", 16, 0, 256, 1};
  EffectItemNumber saturationRange{items, L"彩度範囲", 96, 0, 256, 1};
  EffectItemNumber edge{items, L"境界補正", 1, 0, 8, 1};
  EffectItemColor key{items, L"基準色", 0xffffff, kItemColorOptional, true};
  EffectItemCheck correctColor{items, L"色彩補正", false};
  EffectItemCheck correctTransparency{items, L"透過補正", false};
};

class LuminanceKeyFilter final : public BuiltinEffectBase<LuminanceKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLuminanceKeyFilter;
  LuminanceKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader shader;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber luminance{items, L"基準輝度", 2048, -4096, 8192, 1};
  EffectItemNumber range{items, L"輝度範囲", 512, 0, 4096, 1};
  EffectItemSelect mode{items,
                        L"モード",
                        0,
                        {{L"暗い部分を透過", 0},
                         {L"明るい部分を透過", 1},
                         {L"明暗部分を透過", 2},
                         {L"明暗部分を透過(補間無し)", 3},
                         {L"基準部分を透過", 4},
                         {L"基準部分を透過(補間無し)", 5}}};
};

class ColorKeyFilter final : public BuiltinEffectBase<ColorKeyFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorKeyFilter;
  ColorKeyFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"抽出") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader mask;
    Media::PixelShader erode;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber luminanceRange{items, L"輝度範囲", 400, 0, 4096, 1};
  EffectItemNumber chromaRange{items, L"色差範囲", 400, 0, 4096, 1};
  EffectItemNumber edge{items, L"境界補正", 1, 0, 80, 1};
  EffectItemColor key{items, L"基準色", 0xffffff, kItemColorOptional, true};
};

}  // namespace Effect
