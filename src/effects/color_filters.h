#pragma once
// The colour correction, gradation, monochrome, extended colour and colour shift.
#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"
#include "effects/object_drawing.h"
#include "media/direct3d_service.h"

namespace Effect {

class ColorFilter final : public BuiltinEffectBase<ColorFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorFilter;
  ColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}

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

  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 0.1};
  EffectItemColor color{items, L"色", 0xffffff};
  EffectItemCheck keepLuminance{items, L"輝度を保持する", true};
};

class ExpandedColorFilter final : public BuiltinEffectBase<ExpandedColorFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kExpandedColorFilter;
  ExpandedColorFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"色調整") {}

  EffectItemNumber red{items, L"R", 255, 0, 255, 1};
  EffectItemNumber green{items, L"G", 255, 0, 255, 1};
  EffectItemNumber blue{items, L"B", 255, 0, 255, 1};
  EffectItemNumberGroup group{items, L"Group", {&red, &green, &blue}, true};
};

class ColorShiftFilter final : public BuiltinEffectBase<ColorShiftFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kColorShiftFilter;
  ColorShiftFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  EffectItemNumber shift{items, L"ずれ幅", 5, 0, 2000, 0.1};
  EffectItemNumber angle{items, L"角度", 90, -3600, 3600, 0.01};
  EffectItemNumber strength{items, L"強さ", 100, 0, 100, 1};
  EffectItemSelect type{items,
                        L"色ずれの種類",
                        0,
                        {{L"赤緑A", 0}, {L"赤青A", 1}, {L"緑青A", 2}, {L"赤緑B", 3}, {L"赤青B", 4}, {L"緑青B", 5}}};
};

}  // namespace Effect
