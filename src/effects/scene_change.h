#pragma once
// The scene change.
#include "effects/builtin_effect_base.h"

namespace Effect {

class SceneChange final : public BuiltinEffectBase<SceneChange> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneChange;
  SceneChange() : BuiltinEffectBase(kControl, kVideo, 5, L"シーンチェンジ") {}
};

}  // namespace Effect
