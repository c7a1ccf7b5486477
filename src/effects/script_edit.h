#pragma once
// The script control.
#include "effect/effect_items.h"
#include "effect/script_effect.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class ScriptEdit final : public BuiltinEffectBase<ScriptEdit, ScriptEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kScriptEdit;
  ScriptEdit() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}

  EffectItemText script{items, L"スクリプト"};
};

}  // namespace Effect
