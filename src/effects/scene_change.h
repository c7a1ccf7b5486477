#pragma once
// The scene change.
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/item_lists.h"

namespace Effect {

class SceneChange final : public BuiltinEffectBase<SceneChange> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneChange;
  SceneChange() : BuiltinEffectBase(kControl, kVideo, 5, L"シーンチェンジ") {}

  // The built-in transitions (0 to 12), then the transition masks from 13
  // on; built on the first construction.
  static std::shared_ptr<SharedList> transitionList();

  EffectItemSelect type{items, L"種類", 0, transitionList()};
  EffectItemNumber angle{items, L"角度", 0, 0, 360, 1};
  EffectItemNumber divide{items, L"分割数", 5, 2, 1000, 1};
  EffectItemNumber blur{items, L"ぼかし", 2, 0, 100, 1};
  EffectItemCheck vertical{items, L"縦方向", false};
  EffectItemCheck reverse{items, L"反転", false};
  EffectItemCheck keepAspect{items, L"縦横比固定", true};
};

}  // namespace Effect
