#pragma once
// The scene and 3-D model inputs.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ModelLoad final : public BuiltinEffectBase<ModelLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kModelLoad;
  ModelLoad() : BuiltinEffectBase(kInput, kVideo, 1, L"") {}
};

class SceneLoad final : public BuiltinEffectBase<SceneLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneLoad;
  SceneLoad() : BuiltinEffectBase(kInput, kVideoAudio, 3, L"") {}
};

}  // namespace Effect
