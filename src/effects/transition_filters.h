#pragma once
// The fade and the wipe, which show an object in and out over its first
// and last seconds (by its alpha, or through a transition mask), and the
// deinterlace, which rebuilds one field from the other. They draw on the
// render thread that drives the immediate context.
#include <memory>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"
#include "media/shader.h"
#include "media/shader_resource.h"

namespace Effect {

class FadeFilter final : public BuiltinEffectBase<FadeFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFadeFilter;
  FadeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"切り替え効果") {}

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber fadeIn{items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber fadeOut{items, L"アウト", 0.5, 0, 10, 0.01};
};

class WipeFilter final : public BuiltinEffectBase<WipeFilter>, public Resource::TransitionResource {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWipeFilter;
  WipeFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"切り替え効果") {}

  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemNumber wipeIn{items, L"イン", 0.5, 0, 10, 0.01};
  EffectItemNumber wipeOut{items, L"アウト", 0.5, 0, 10, 0.01};
  EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
  EffectItemSelect type{items, L"ワイプの種類", 0, transitionNameList()};
  EffectItemCheck keepAspect{items, L"縦横比固定", true};
  EffectItemCheck reverseIn{items, L"反転(イン)", false};
  EffectItemCheck reverseOut{items, L"反転(アウト)", false};
};

class DeinterlaceFilter final : public BuiltinEffectBase<DeinterlaceFilter> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDeinterlaceFilter;
  DeinterlaceFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"加工") {}

  struct CommonResource : DeviceResource {
    CommonResource();
    Media::PixelShader deinterlace;
  };
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<CommonResource> common;

  EffectItemSelect method{items, L"解除方法", 0, {{L"奇数", 0}, {L"偶数", 1}, {L"二重化", 2}}};
};

}  // namespace Effect
