#include "render/script_access.h"

#include "cache/cache_service.h"
#include "edit/object.h"
#include "edit/scene.h"
#include "effect/script_effect.h"
#include "effects/camera_control.h"
#include "effects/object_drawing.h"
#include "effects/outputs.h"
#include "media/audio_buffer.h"
#include "media/gpu_image.h"
#include "render/render_operations.h"
#include "render/scene_lookup.h"
#include "system/log.h"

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

// The camera record of the scope: its start fills it from the camera's items,
// lets the camera scripts change it and only then computes the matrices, so
// what those scripts set is what the scope is seen through.
bool ScriptAccess::getCameraParams(const RenderObject& context, Plugin::ScriptCameraParams& params) {
  const auto* camera = Edit::controlOf<Effect::CameraControl>(context.cameraObject);
  if (camera == nullptr) return false;
  const Effect::CameraRecord& record = camera->record;
  params.x = record.eye[0], params.y = record.eye[1], params.z = record.eye[2];
  params.tx = record.target[0], params.ty = record.target[1], params.tz = record.target[2];
  params.ux = record.up[0], params.uy = record.up[1], params.uz = record.up[2];
  params.rz = record.tilt;
  params.d = record.focal;
  return true;
}

bool ScriptAccess::setCameraParams(RenderObject& context, const Plugin::ScriptCameraParams& params) {
  auto* camera = Edit::controlOf<Effect::CameraControl>(context.cameraObject);
  if (camera == nullptr) return false;
  Effect::CameraRecord& record = camera->record;
  record.eye[0] = params.x, record.eye[1] = params.y, record.eye[2] = params.z;
  record.target[0] = params.tx, record.target[1] = params.ty, record.target[2] = params.tz;
  record.up[0] = params.ux, record.up[1] = params.uy, record.up[2] = params.uz;
  record.tilt = params.rz;
  record.focal = params.d;
  return true;
}

void ScriptAccess::drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) {
  Render::drawOutputAnchors(context, width, height);
}

namespace {
// The scene-change script the context's current object begins with, or
// null: it draws with an output of its own.
Effect::SceneChangeScript* sceneChangeOf(const RenderObject& context) {
  if (context.currentObject == nullptr || context.currentObject->effects.empty()) return nullptr;
  return dynamic_cast<Effect::SceneChangeScript*>(context.currentObject->effects.front().get());
}
}  // namespace

void ScriptAccess::drawObject(RenderObject& context, Media::ResourceBuffer* image) {
  Effect::SceneChangeScript* sceneChange = sceneChangeOf(context);
  if (sceneChange == nullptr) {
    outputVideo(context, image);
    return;
  }
  if (context.frameTarget == nullptr || (image == nullptr && !context.vertexList)) return;
  Media::ResourceBuffer empty;
  Effect::OutputShaderEffect().drawObject(context, *context.frameTarget, image != nullptr ? *image : empty,
                                          sceneChange->getOutputView(context));
}

void ScriptAccess::orderBeforePicture(RenderObject& context) {
  context.preInputBuffer.reset();
  if (video_ != nullptr) context.preInputBuffer = video_->createBeforePicture(context);
}

std::unique_ptr<Media::ResourceBuffer> ScriptAccess::takeBeforePicture(RenderObject& context, const char*& problem) {
  if (context.preInputBuffer == nullptr) {
    problem = "no before frame buffer";
    return nullptr;
  }
  Media::RenderBuffer* rendered = RenderVideoWorker::renderedFrame(*context.preInputBuffer);
  if (rendered == nullptr) {
    problem = "invalid before frame buffer";
    return nullptr;
  }
  return rendered->toResourceBuffer(true);
}

bool ScriptAccess::drawSceneChangeToBuffer(const RenderObject& context, Media::ResourceBuffer& source,
                                           Media::ResourceBuffer& target, const Effect::OutputView& placement,
                                           Media::VertexList* vertices) {
  if (sceneChangeOf(context) == nullptr) return false;
  Effect::OutputShaderEffect().drawToBuffer(placement, target, source, vertices);
  return true;
}

std::unique_ptr<Media::ResourceBuffer> ScriptAccess::filterAfter(RenderObject& context,
                                                                 std::unique_ptr<Media::ResourceBuffer> image,
                                                                 const Effect::EffectBase& after) {
  return filterVideoWithoutAnchors(context, std::move(image), &after, nullptr);
}

std::unique_ptr<Media::ResourceBuffer> ScriptAccess::takeBeforeImage(RenderObject&) {
  return video_ != nullptr ? video_->takeKeptImage() : nullptr;
}

void ScriptAccess::drawOutputToBuffer(RenderObject& context, Media::ResourceBuffer& source,
                                      Media::ResourceBuffer& target, const Effect::OutputView& placement,
                                      Media::VertexList* vertices) {
  if (context.scopeObjects == nullptr || context.scopeObjects->empty()) return;
  const Edit::Object& owner = *context.scopeObjects->front();
  if (owner.effects.size() < 2) return;
  // Only the standard drawing output knows how to place into a buffer.
  auto* output = dynamic_cast<Effect::BasicOutput*>(owner.effects[1].get());
  if (output == nullptr) return;
  output->drawToBuffer(placement, target, source, vertices);
}

std::shared_ptr<Media::AudioBuffer> ScriptAccess::getSceneAudio(const RenderObject& context) {
  if (audio_ == nullptr) return nullptr;
  if (audio_->isAudioThread()) {
    // Waiting there for the audio worker would never end.
    System::Log::warn("Render::ScriptAccess::getFrameAudio", "scene sound asked on an audio render thread.");
    return nullptr;
  }
  const std::shared_ptr<RenderAudioWorker::RenderingBuffer> pending =
      audio_->createPreInputBuffer(getScene(context), context.frame);
  if (pending == nullptr) return nullptr;
  pending->wait();
  if (pending->samples.getSamples() == 0) return nullptr;
  return pending->samples.clone();
}

std::shared_ptr<Media::AudioBuffer> ScriptAccess::getFrameAudio(const RenderObject& context, const std::wstring* path,
                                                                std::int32_t& rate) {
  rate = getScene(context).audioRate;
  if (path == nullptr) return getSceneAudio(context);
  Cache::CacheService* caches = Cache::CacheService::Get();
  const FrameSampleRange range = Render::getFrameSampleRange(context);
  if (caches == nullptr || range.rate <= 0 || range.count <= 0) return nullptr;
  std::unique_ptr<Media::AudioBuffer> sound =
      caches->audioCache.getAudio(*path, 0, range.offset, static_cast<std::uint32_t>(range.rate),
                                  static_cast<std::uint32_t>(range.count), 0.0, 1.0);
  if (sound == nullptr || sound->getSamples() == 0) return nullptr;
  return sound;
}

}  // namespace Render
