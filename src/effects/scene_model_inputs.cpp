// The scene input plays another scene through the caches, which have the
// render workers render its frames and blocks; the model input draws an OBJ
// model's parts through the object's output.
#include "effects/scene_model_inputs.h"

#include "edit/edit_service.h"
#include "effect/neighbours.h"
#include "media/model_buffer.h"

namespace Effect {

// --- scenes

SceneLoad::SceneLoad() : BuiltinEffectBase(kInput, kVideoAudio, kVideoAudio, L"") {
  positionItem = &position;
  speedItem = &speed;
  sceneItem = &scene;
  loopItem = &loop;
  speed.notify = scene.notify = true;
  usePlayableRange(position);
}

bool SceneLoad::updateMediaInfo() {
  MediaInfo info;
  SceneServices* scenes = neighbours().scenes;
  SceneServices::SceneLength found;
  if (scene.value != 0 && scenes != nullptr && scenes->getSceneLength(scene.value, found)) {
    if (found.rate > 0 && found.scale > 0) {
      info.length = (static_cast<double>(found.lastFrame) + 1) * found.scale / found.rate;
      info.frameRate = static_cast<double>(found.rate) / found.scale;
    }
    info.hasVideoMedia = info.hasAudioMedia = true;
  }
  const std::lock_guard lock(mediaInfoMutex);
  storeMediaInfo(info);
  return info.length != 0;
}

std::wstring SceneLoad::getMediaPath() const { return Cache::makeScenePath(scene.value); }

std::unique_ptr<Media::ResourceBuffer> SceneLoad::inputVideo(Render::RenderObject& context) {
  if (!updateMediaInfo() || getCacheService() == nullptr) return nullptr;
  // Only a frame the render workers have delivered: the object never waits.
  std::shared_ptr<Media::ImageBuffer> frame =
      getCacheService()->imageCache.getMovieFrame(getMediaPath(), 0, getVideoPosition(context));
  if (!frame) return nullptr;
  auto image = std::make_unique<Media::ResourceBuffer>();
  image->createFromImage(*frame);
  return image;
}

void SceneLoad::prepareVideo(Render::RenderObject& context) {
  if (!updateMediaInfo() || getCacheService() == nullptr) return;
  getCacheService()->imageCache.preloadMovieFrame(getMediaPath(), 0, getVideoPosition(context));
}

std::unique_ptr<Media::AudioBuffer> SceneLoad::inputAudio(Render::RenderAudioObject& context) {
  return readMediaAudio(getCacheService(), context);
}

void SceneLoad::prepareAudio(Render::RenderAudioObject& context) { preloadMediaAudio(getCacheService(), context); }

std::int32_t SceneLoad::getTrackCount(std::int32_t kind) { return kind == 0 ? 1 : 0; }

bool SceneLoad::notifyEvent(NotifyEvent& event) {
  switch (event.code) {
    case kNotifyItemChanged:
      if (event.item != &scene) return notifyMediaEvent(event);
      generation = 0;
      if (!updateMediaInfo()) return false;
      fitObjectLength(event, true);
      return true;
    case kNotifyShowInformation: {
      Edit::EditService* edit = Edit::EditService::Get();
      std::shared_ptr<Edit::Scene> shown = scene.value != 0 && edit != nullptr ? edit->project.getScene(scene.value) : nullptr;
      if (!shown) return false;
      shown->showSceneInfo();
      return true;
    }
    case kNotifyTimingReplaced:
    case kNotifyStartMoved:
    case kNotifyEndMoved:
      return keepMediaAligned(event);
    default:
      return false;
  }
}

std::wstring SceneLoad::getDisplayName() {
  SceneServices* scenes = neighbours().scenes;
  std::wstring named = scene.value != 0 && scenes != nullptr ? scenes->getSceneName(scene.value) : std::wstring();
  return named.empty() ? EffectBase::getDisplayName() : named;
}

// --- models

namespace {

bool hasEnabledFilter(const Render::RenderObject& context) {
  if (!context.scopeObjects) return false;
  for (const auto& object : *context.scopeObjects)
    for (const auto& effect : object->effects)
      if (effect->kind == kFilter && effect->disable == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<Media::ResourceBuffer> ModelLoad::inputVideo(Render::RenderObject& context) {
  RenderServices* render = neighbours().render;
  if (file.path.empty() || getCacheService() == nullptr || render == nullptr) return nullptr;
  const std::shared_ptr<Media::ModelBuffer> model = getCacheService()->modelCache.getModel(getModelKey());
  if (!model) return nullptr;
  // The filters change the placement the model is drawn with; their image
  // is of no use.
  if (hasEnabledFilter(context)) render->filterVideoWithoutAnchors(context, std::make_unique<Media::ResourceBuffer>(1, 1), nullptr);
  Cache::VramCache& textures = getCacheService()->vramCache;
  model->render(
      context, [&textures](const std::wstring& path) { return textures.getResource(path); },
      [render](Render::RenderObject& part, Media::ResourceBuffer* texture) { render->outputVideo(part, texture); });
  context.cameraPlaced = true;
  render->drawOutputAnchors(context, 0, 0);
  return nullptr;
}

void ModelLoad::prepareVideo(Render::RenderObject&) {
  if (!file.path.empty() && getCacheService() != nullptr) getCacheService()->modelCache.preloadModel(getModelKey());
}

bool ModelLoad::isSupportedFile(const std::wstring& path) { return Media::isModelFile(path); }

bool ModelLoad::notifyEvent(NotifyEvent& event) {
  switch (event.code) {
    case kNotifyFileDropped:
      if (event.path != nullptr) file.setFilePath(event.path);
      return true;
    case kNotifyShowInformation:
      if (neighbours().showPathTooltip != nullptr) neighbours().showPathTooltip(file.path);
      return true;
    default:
      return false;
  }
}

}  // namespace Effect
