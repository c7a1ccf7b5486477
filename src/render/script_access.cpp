#include "render/script_access.h"

#include "edit/object.h"
#include "edit/scene.h"
#include "media/gpu_image.h"
#include "render/render_operations.h"
#include "render/scene_lookup.h"

namespace Render {

void ScriptAccess::getSceneSize(const RenderObject& context, std::int32_t& width, std::int32_t& height) {
  const Edit::Scene& scene = getScene(context);
  width = scene.width;
  height = scene.height;
}

Effect::OutputView ScriptAccess::getOutputView(RenderObject& context) { return Render::getOutputView(context); }

bool ScriptAccess::selectLayerObject(RenderObject& context, std::int32_t layer) {
  const std::shared_ptr<Edit::Object>& object =
      findVisibleObjectAtFrame(getScene(context), layer, context.frame);
  if (object == nullptr || object->effects.empty()) return false;
  const Effect::EffectBase& input = *object->effects.front();
  if (input.kind != Effect::kInput || input.disable != 0 || !input.hasVideo()) return false;
  setCurrentObject(context, object);
  return true;
}

void ScriptAccess::drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) {
  Render::drawOutputAnchors(context, width, height);
}

void ScriptAccess::drawObject(RenderObject& context, Media::ResourceBuffer* image) { outputVideo(context, image); }

std::unique_ptr<Media::ResourceBuffer> ScriptAccess::filterAfter(RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image,
                                                                 const Effect::EffectBase& after) {
  return filterVideoWithoutAnchors(context, std::move(image), &after, nullptr);
}

std::unique_ptr<Media::ResourceBuffer> ScriptAccess::takeBeforeImage(RenderObject&) {
  return video_ != nullptr ? video_->takeKeptImage() : nullptr;
}

}  // namespace Render
