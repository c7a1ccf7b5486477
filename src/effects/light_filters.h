#pragma once
// The diffuse light and the light.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "media/direct3d_service.h"

namespace Effect {

class DiffusionFilter final : public BuiltinEffectBase<DiffusionFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kDiffusionFilter;
  DiffusionFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  EffectItemNumber strength{items, L"強さ", 50, 0, 100, 0.1};
  EffectItemNumber spread{items, L"拡散", 12, 0, 500, 1};
  EffectItemCheck fixedSize{items, L"サイズ固定", false};
};

class LightFilter final : public BuiltinEffectBase<LightFilter>, public Media::Direct3DInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kLightFilter;
  LightFilter() : BuiltinEffectBase(kFilter, kVideo, 1, L"光効果") {}

  EffectItemNumber strength{items, L"強さ", 100, 0, 300, 0.1};
  EffectItemNumber spread{items, L"拡散", 25, 0, 500, 1};
  EffectItemNumber ratio{items, L"比率", 0, -100, 100, 0.1};
  EffectItemCheck backLight{items, L"逆光", false};
  EffectItemColor color{items, L"色", 0xffffff};
};

}  // namespace Effect
