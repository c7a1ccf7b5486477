#include "render/input_access.h"

#include "edit/scene.h"
#include "media/gpu_image.h"
#include "render/render_operations.h"
#include "system/log.h"

namespace Render {

std::unique_ptr<Media::ResourceBuffer> InputAccess::takeKeptImage() { return video_.takeKeptImage(); }

FrameSampleRange InputAccess::getFrameSampleRange(const RenderObject& context) {
  return Render::getFrameSampleRange(context);
}

void InputAccess::orderSceneAudio(RenderObject& context) {
  context.preInputBuffer = audio_.createPreInputBuffer(getScene(context), context.frame);
}

std::unique_ptr<Media::AudioBuffer> InputAccess::takeSceneAudio(RenderObject& context) {
  auto pending = std::dynamic_pointer_cast<RenderAudioWorker::RenderingBuffer>(std::move(context.preInputBuffer));
  context.preInputBuffer.reset();
  if (!pending) return nullptr;
  if (audio_.isAudioThread()) {
    // The audio threads finish that render: waiting there would never end.
    System::Log::warn("Render::InputAccess::takeSceneAudio", "scene sound taken on an audio render thread.");
    return nullptr;
  }
  pending->wait();
  if (pending->samples.getSamples() == 0) return nullptr;
  return pending->samples.clone();
}

std::unique_ptr<Media::ResourceBuffer> InputAccess::filterVideoWithoutAnchors(
    RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image, const Effect::EffectBase* after) {
  return Render::filterVideoWithoutAnchors(context, std::move(image), after, nullptr);
}

void InputAccess::outputVideo(RenderObject& context, Media::ResourceBuffer* image) {
  Render::outputVideo(context, image);
}

void InputAccess::drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) {
  Render::drawOutputAnchors(context, width, height);
}

void InputAccess::prepareCameraScope(RenderObject& context) {
  Render::collectScopeObjects(context, Effect::kCameraLight);
  prepareEffects(context);
}

void InputAccess::controlCameraScope(RenderObject& context) {
  Render::collectScopeObjects(context, Effect::kCameraLight);
  controlEffects(context);
}

}  // namespace Render

namespace Render {

Effect::OutputView InputAccess::getOutputView(RenderObject& context) { return Render::getOutputView(context); }

void InputAccess::collectScopeObjects(RenderObject& context) { Render::collectScopeObjects(context, Effect::kVideo); }

std::unique_ptr<Media::ResourceBuffer> InputAccess::filterVideo(RenderObject& context,
                                                                std::unique_ptr<Media::ResourceBuffer> image) {
  return Render::filterVideo(context, std::move(image));
}

std::shared_ptr<PreInputBuffer> InputAccess::createBeforePicture(RenderObject& context) {
  return video_.createBeforePicture(context);
}

Media::RenderBuffer* InputAccess::getRenderedFrame(PreInputBuffer& buffer) {
  return RenderVideoWorker::renderedFrame(buffer);
}

}  // namespace Render
