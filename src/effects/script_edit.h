#pragma once
// The script control: a script typed into the effect's own text item, run
// on the object's image in a state without modules.
#include "effect/effect_items.h"
#include "effect/script_effect.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class ScriptEdit final : public BuiltinEffectBase<ScriptEdit, ScriptEffect> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kScriptEdit;
  ScriptEdit() : BuiltinEffectBase(kFilter, kVideo, 1, L"アニメーション効果") {}

  // The base resource, run by the default language.
  void createResource() override;
  std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;

  EffectItemText script{items, L"スクリプト"};
};

}  // namespace Effect
