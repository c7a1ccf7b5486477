#include "script/script_kinds.h"

#include "media/gpu_image.h"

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

std::shared_ptr<Effect::ScriptEffect> createScriptEffect(const Effect::ScriptEffect& prototype) {
  if (dynamic_cast<const Effect::ScriptInput*>(&prototype) != nullptr)
    return std::make_shared<ScriptInputEffect>(prototype.name);
  if (dynamic_cast<const Effect::ScriptFilter*>(&prototype) != nullptr)
    return std::make_shared<ScriptFilterEffect>(prototype.name);
  return nullptr;
}

}  // namespace Plugin
