#pragma once
// The colour filters: colour correction, gradation, monochrome, colour
// shift, and the extended colour, whose filters hand their colours to the
// colour items of the effect before them (the k-th colour item takes the
// k-th filter of the unbroken run after its effect). They draw on the
// render thread that drives the immediate context.
#include <memory>

#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"
#include "effects/object_drawing.h"
#include "media/direct3d_service.h"
#include "media/shader.h"
#include "system/color.h"

namespace Effect {

class ColorFilter final : public BuiltinEffectBase<ColorFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorFilter;
  ColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber brightness{items, L"明るさ", 100, 0, 200, 0.01};
  EffectItemNumber contrast{items, L"コントラスト", 100, 0, 200, 0.01};
  EffectItemNumber hue{items, L"色相", 0, -3600, 3600, 0.01};
  EffectItemNumber luminance{items, L"輝度", 100, 0, 200, 0.01};
  EffectItemNumber saturation{items, L"彩度", 100, 0, 200, 0.01};
  EffectItemCheck saturate{items, L"飽和する", true};
};

class GradationFilter final : public BuiltinEffectBase<GradationFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kGradationFilter;
  GradationFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") { anchorGroup = &group; }

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&centerX, &centerY}, true};
  EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
  EffectItemNumber width{items, L"幅", 100, 0, 2000, 1};
  EffectItemSelect blend{items, L"合成モード", 0, blendSelectList()};
  EffectItemSelect shape{items, L"形状", 0, {{L"線形", 0}, {L"円形", 1}, {L"矩形", 2}, {L"凸形", 3}}};
  EffectItemColor startColor{items, L"開始色", 0xffffff, kItemColorOptional};
  EffectItemColor endColor{items, L"終了色", 0xffffff, kItemColorOptional, true};
};

class MonochromeFilter final : public BuiltinEffectBase<MonochromeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMonochromeFilter;
  MonochromeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
  EffectItemColor color{items, L"色", 0xffffff};
  EffectItemCheck keepLuminance{items, L"輝度を保持する", true};
};

class ExpandedColorFilter final : public BuiltinEffectBase<ExpandedColorFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kExpandedColorFilter;
  ExpandedColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}

  // Its colour goes to the items before it; the image passes on.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject&,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override {
    return image;
  }
  // The colour the extended colour filters after the item's effect give
  // it at the context's frame, or its own.
  static System::Bytes3 getItemColor(const Render::RenderObject& context, const EffectItemColor& item);
  // (R, G, B) at the context's frame, rounded and clamped to 0 ... 255.
  System::Bytes3 getColor(const Render::RenderObject& context) const;

  EffectItemNumber red{items, L"R", 255, 0, 255, 1};
  EffectItemNumber green{items, L"G", 255, 0, 255, 1};
  EffectItemNumber blue{items, L"B", 255, 0, 255, 1};
  EffectItemNumberGroup group{items, L"Group", {&red, &green, &blue}, true};
};

class ColorShiftFilter final : public BuiltinEffectBase<ColorShiftFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorShiftFilter;
  ColorShiftFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  struct CommonResource : OnePassResource {
    CommonResource();
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemNumber shift{items, L"ずれ幅", 5, 0, 2000, 0.1};
  EffectItemNumber angle{items, L"角度", 90, -3600, 3600, 0.01};
  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 1};
  EffectItemSelect type{items,
                        L"色ずれの種類",
                        0,
                        {{L"赤緑A", 0}, {L"赤青A", 1}, {L"緑青A", 2}, {L"赤緑B", 3}, {L"赤青B", 4}, {L"緑青B", 5}}};
};

// The lookup as the colour items reach it (the effect framework's port).
ColorServices* extendedColorServices();

}  // namespace Effect
