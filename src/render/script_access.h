#pragma once
// What scripts reach of rendering: the scene's size and layers, the
// object's output and filters, the camera of its scope and the object drawn
// before. The render
// service installs it while its workers live.
#include "render/audio_worker.h"
#include "render/render_worker.h"
#include "script/neighbours.h"

namespace Render {

class ScriptAccess final : public Plugin::ScriptRenderAccess {
 public:
  // Without a video worker no object drawn before is kept; without an
  // audio worker the scene's sound is silent.
  explicit ScriptAccess(RenderVideoWorker* video, RenderAudioWorker* audio = nullptr) : video_(video), audio_(audio) {}

  void getSceneSize(const RenderObject& context, std::int32_t& width, std::int32_t& height) override;
  Effect::OutputView getOutputView(RenderObject& context) override;
  bool selectLayerObject(RenderObject& context, std::int32_t layer) override;
  bool getCameraParams(const RenderObject& context, Plugin::ScriptCameraParams& params) override;
  bool setCameraParams(RenderObject& context, const Plugin::ScriptCameraParams& params) override;
  void drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) override;
  void drawObject(RenderObject& context, Media::ResourceBuffer* image) override;
  std::unique_ptr<Media::ResourceBuffer> filterAfter(RenderObject& context, std::unique_ptr<Media::ResourceBuffer> image,
                                                     const Effect::EffectBase& after) override;
  std::unique_ptr<Media::ResourceBuffer> takeBeforeImage(RenderObject& context) override;
  void orderBeforePicture(RenderObject& context) override;
  std::unique_ptr<Media::ResourceBuffer> takeBeforePicture(RenderObject& context, const char*& problem) override;
  bool drawSceneChangeToBuffer(const RenderObject& context, Media::ResourceBuffer& source,
                               Media::ResourceBuffer& target, const Effect::OutputView& placement,
                               Media::VertexList* vertices) override;
  void drawOutputToBuffer(RenderObject& context, Media::ResourceBuffer& source, Media::ResourceBuffer& target,
                          const Effect::OutputView& placement, Media::VertexList* vertices) override;
  std::shared_ptr<Media::AudioBuffer> getFrameAudio(const RenderObject& context, const std::wstring* path,
                                                    std::int32_t& rate) override;

 private:
  std::shared_ptr<Media::AudioBuffer> getSceneAudio(const RenderObject& context);

  RenderVideoWorker* video_;
  RenderAudioWorker* audio_;
};

}  // namespace Render
