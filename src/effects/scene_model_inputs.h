#pragma once
// The scene and 3-D model inputs.
#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"

namespace Effect {

class SceneLoad final : public BuiltinEffectBase<SceneLoad>, public Cache::CacheInstance, public InputMovieEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneLoad;
  SceneLoad();

  EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
  EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemScene scene{items, L"シーン", 0, 0, 0x7fffffff};
  EffectItemCheck loop{items, L"ループ再生", false};
};

class ModelLoad final : public BuiltinEffectBase<ModelLoad>, public Cache::CacheInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kModelLoad;
  ModelLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {}

  EffectItemFile file{items, L"ファイル", L"ObjFile (*.obj)\0*.obj\0"};
  EffectItemCheck adjustAxes{items, L"座標系を調整", false};
};

}  // namespace Effect
