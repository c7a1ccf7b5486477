#pragma once
// The script control.
#include "effects/builtin_effect_base.h"

namespace Effect {

class ScriptEdit final : public BuiltinEffectBase<ScriptEdit> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kScriptEdit;
  ScriptEdit() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}
};

}  // namespace Effect
