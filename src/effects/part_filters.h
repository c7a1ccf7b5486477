#pragma once
// The partial filter and object division. The partial filter is a control
// object: the filter objects below it filter a copy of the frame, and the
// result comes back only inside a placed, turned, sized and softened mask
// (or outside it). Object division cuts the object's image into a grid of
// tiles that go on through the rest of the chain as objects of their own.
#include "effect/anchor_effect.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class PartEffect final : public BuiltinEffectBase<PartEffect, MoveXYAnchorEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kPartEffect;
  // The mask composition and its constants.
  struct CommonResource : OnePassResource {
    CommonResource() : OnePassResource("part_mask", 32) {}
  };
  struct Constant {
    std::int32_t offset[2];
    float offsetMask[2];
    float inverseMaskSize[2];
    float angleS, angleC;
  };
  static_assert(sizeof(Constant) == 32);

  PartEffect() : BuiltinEffectBase(kControl, kVideo, 1, L"") { anchorGroup = &group; }
  void prepareVideo(Render::RenderObject& context) override;
  void controlVideo(Render::RenderObject& context) override;
  // Anchors relative to the frame centre.
  OutputView getOutputView(Render::RenderObject& context) override;
  // None while no mask is chosen.
  void drawAnchor(Render::RenderObject& context, std::int32_t width, std::int32_t height) override;
  bool hasMask() const { return mask.figure != 0 || mask.scene != -1; }

  std::shared_ptr<CommonResource> common;

  EffectItemNumber x{items, L"X", 0, -5000, 5000, 1};
  EffectItemNumber y{items, L"Y", 0, -5000, 5000, 1};
  EffectItemNumberGroup group{items, L"Group", {&x, &y}};
  EffectItemNumber rotation{items, L"回転", 0, -3600, 3600, 0.01};
  EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 0, 0, 1000, 1};
  EffectItemMaskSelect mask{items, L"マスクの種類", &fitToScene};
  EffectItemCheck fitToScene{items, L"シーンの長さを合わせる", false};
  EffectItemCheck invert{items, L"マスクの反転", false};
};

class ObjectDivide final : public BuiltinEffectBase<ObjectDivide> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kObjectDivide;
  ObjectDivide() : BuiltinEffectBase(kFilter, kVideo, 1, L"配置") {}
  // Every tile of the grid drawn through the rest of the chain where it
  // lay in the image; no image is left.
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber columns{items, L"横分割数", 10, 1, 100, 1};
  EffectItemNumber rows{items, L"縦分割数", 10, 1, 100, 1};
};

}  // namespace Effect
