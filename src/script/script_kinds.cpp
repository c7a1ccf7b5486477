#include "script/script_kinds.h"

#include <algorithm>

#include "effect/failing_object.h"
#include "media/gpu_image.h"
#include "script/neighbours.h"
#include "system/log.h"

namespace Plugin {

namespace {
std::string sourceOf(const Effect::ScriptEffect& effect) {
  const Effect::ScriptSource* script = effect.getScriptSource();
  return script != nullptr ? script->getSource() : std::string();
}
}  // namespace

std::unique_ptr<Media::ResourceBuffer> ScriptInputEffect::inputVideo(Render::RenderObject& context) {
  return runScript(context, std::unique_ptr<Media::ResourceBuffer>(), sourceOf(*this), "Effect::ScriptInput::inputVideo");
}

std::unique_ptr<Media::ResourceBuffer> ScriptFilterEffect::filterVideo(Render::RenderObject& context,
                                                                       std::unique_ptr<Media::ResourceBuffer> image) {
  return runScript(context, std::move(image), sourceOf(*this), "Effect::ScriptFilter::filterVideo");
}

void SceneChangeScriptEffect::prepareVideo(Render::RenderObject& context) {
  scriptRenderAccess().orderBeforePicture(context);
}

void SceneChangeScriptEffect::controlVideo(Render::RenderObject& context) {
  static constexpr const char* kTag = "Effect::SceneChangeScript::controlVideo";
  const char* problem = "no before frame buffer";
  std::unique_ptr<Media::ResourceBuffer> before = scriptRenderAccess().takeBeforePicture(context, problem);
  if (before == nullptr) {
    System::Log::warn(kTag, "%s", problem);
    return;
  }
  const Effect::ScriptSource* script = getScriptSource();
  if (script == nullptr || !script->plugin || context.object == nullptr) return;
  // 1 / length on the first frame, 1 on the last.
  const double length = context.object->end - context.object->start + 1;
  const double progress = std::clamp((context.frame - context.object->start + 1) / length, 0.0, 1.0);
  try {
    std::unique_ptr<Effect::EffectScriptInstance> run = script->plugin->createEffectInstance(*this, &context);
    run->setImage(std::move(before));
    run->setSceneChangeProgress(static_cast<float>(progress));
    run->executeEffect(script->getSource());
  } catch (const std::exception& e) {
    Effect::warnScriptException(kTag, &context, e.what());
  }
}

std::shared_ptr<Effect::ScriptEffect> createScriptEffect(const Effect::ScriptEffect& prototype) {
  if (dynamic_cast<const Effect::ScriptInput*>(&prototype) != nullptr)
    return std::make_shared<ScriptInputEffect>(prototype.name);
  if (dynamic_cast<const Effect::ScriptFilter*>(&prototype) != nullptr)
    return std::make_shared<ScriptFilterEffect>(prototype.name);
  if (dynamic_cast<const Effect::SceneChangeScript*>(&prototype) != nullptr)
    return std::make_shared<SceneChangeScriptEffect>(prototype.name);
  return nullptr;
}

}  // namespace Plugin
