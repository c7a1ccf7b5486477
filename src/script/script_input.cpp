#include "script/script_input.h"

#include "effect/neighbours.h"
#include "media/gpu_image.h"
#include "system/log.h"

namespace Plugin {

std::unique_ptr<Media::ResourceBuffer> ScriptInputEffect::inputVideo(Render::RenderObject& context) {
  const Effect::ScriptSource* script = getScriptSource();
  if (script == nullptr || !script->plugin) return nullptr;
  try {
    std::unique_ptr<Effect::EffectScriptInstance> run = script->plugin->createEffectInstance(*this, &context);
    run->executeEffect(script->getSource());
    return run->takeImage();
  } catch (const std::exception& e) {
    System::Log::warn("Effect::ScriptInput::inputVideo", "script exception: %s", e.what());
    return nullptr;
  }
}

}  // namespace Plugin
