#include "effects/script_edit.h"

#include "effect/neighbours.h"
#include "system/text.h"

namespace Effect {

void ScriptEdit::createResource() {
  BuiltinEffectBase::createResource();
  if (ScriptServices* scripts = neighbours().scripts) getResource()->script.plugin = scripts->findScriptPlugin(nullptr);
}

std::unique_ptr<Media::ResourceBuffer> ScriptEdit::filterVideo(Render::RenderObject& context,
                                                               std::unique_ptr<Media::ResourceBuffer> image) {
  return runScript(context, std::move(image), System::toUtf8(script.value), "Effect::ScriptEdit::filterVideo");
}

}  // namespace Effect
