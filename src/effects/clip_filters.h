#pragma once
// The clipping filters and the mask.
#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class ClipFilter final : public BuiltinEffectBase<ClipFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kClipFilter;
  ClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") {}

  EffectItemNumber top{items, L"上", 0, 0, 4000, 1};
  EffectItemNumber bottom{items, L"下", 0, 0, 4000, 1};
  EffectItemNumber left{items, L"左", 0, 0, 4000, 1};
  EffectItemNumber right{items, L"右", 0, 0, 4000, 1};
  EffectItemCheck recenter{items, L"中心の位置を変更", false};
};

class LineClipFilter final : public BuiltinEffectBase<LineClipFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLineClipFilter;
  LineClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") { anchorGroup = &group; }

  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&centerX, &centerY}, true};
  EffectItemNumber angle{items, L"角度", 0, -3600, 3600, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemNumber width{items, L"幅", 0, -2000, 2000, 1};
};

class AngleClipFilter final : public BuiltinEffectBase<AngleClipFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAngleClipFilter;
  AngleClipFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") { anchorGroup = &group; }

  EffectItemNumber centerX{items, L"中心X", 0, -5000, 5000, 0.1};
  EffectItemNumber centerY{items, L"中心Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&centerX, &centerY}, true};
  EffectItemNumber baseAngle{items, L"基準角", 0, -3600, 3600, 0.01};
  EffectItemNumber rangeAngle{items, L"範囲角", 90, -360, 360, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 1, 0, 2000, 1};
  EffectItemCheck centerOnBase{items, L"基準角を中央にする", false};
};

class MaskFilter final : public BuiltinEffectBase<MaskFilter, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMaskFilter;
  MaskFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"クリッピング") { anchorGroup = &group; }

  EffectItemNumber x{items, L"X", 0, -5000, 5000, 0.1};
  EffectItemNumber y{items, L"Y", 0, -5000, 5000, 0.1};
  EffectItemNumberGroup group{items, L"Group", {&x, &y}, true};
  EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 0, 0, 1000, 1};
  EffectItemMaskSelect mask{items, L"マスクの種類", &fitToScene};
  EffectItemCheck fitToScene{items, L"シーンの長さを合わせる", false};
  EffectItemCheck invert{items, L"マスクの反転", false};
  EffectItemCheck fitToImage{items, L"元のサイズに合わせる", false};
};

}  // namespace Effect
