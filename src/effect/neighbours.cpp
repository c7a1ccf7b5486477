#include "effect/neighbours.h"

#include "system/exception.h"

namespace Effect {

Neighbours& neighbours() {
  static Neighbours installed;
  return installed;
}

std::unique_ptr<EffectScriptInstance> MovementScriptPlugin::createEffectInstance(ScriptEffect&,
                                                                                 Render::RenderObject*) {
  throw System::makeException("Effect::MovementScriptPlugin::createEffectInstance", "not implement.");
}

std::shared_ptr<ScriptEffect> ScriptServices::createScriptEffect(const ScriptEffect&) { return nullptr; }

}  // namespace Effect
