#pragma once
// What input effects take of the render in progress: the image of the
// object drawn before, the walked scene's sound of a frame, ordered on the
// render thread and taken on the object thread, and the filters and output
// of an object that draws itself, the scope of a control that filters the
// frame and the before picture of a scene change. The render service
// installs it while its workers live.
#include "effect/neighbours.h"
#include "render/audio_worker.h"
#include "render/render_worker.h"

namespace Render {

class InputAccess final : public Effect::RenderServices {
 public:
  InputAccess(RenderVideoWorker& video, RenderAudioWorker& audio) : video_(video), audio_(audio) {}

  std::unique_ptr<Media::ResourceBuffer> takeKeptImage() override;
  FrameSampleRange getFrameSampleRange(const RenderObject& context) override;
  void orderSceneAudio(RenderObject& context) override;
  std::unique_ptr<Media::AudioBuffer> takeSceneAudio(RenderObject& context) override;
  std::unique_ptr<Media::ResourceBuffer> filterVideoWithoutAnchors(RenderObject& context,
                                                                   std::unique_ptr<Media::ResourceBuffer> image,
                                                                   const Effect::EffectBase* after) override;
  void outputVideo(RenderObject& context, Media::ResourceBuffer* image) override;
  void drawOutputAnchors(RenderObject& context, std::int32_t width, std::int32_t height) override;
  Effect::OutputView getOutputView(RenderObject& context) override;
  void collectScopeObjects(RenderObject& context) override;
  std::unique_ptr<Media::ResourceBuffer> filterVideo(RenderObject& context,
                                                     std::unique_ptr<Media::ResourceBuffer> image) override;
  std::shared_ptr<PreInputBuffer> createBeforePicture(RenderObject& context) override;
  Media::RenderBuffer* getRenderedFrame(PreInputBuffer& buffer) override;

 private:
  RenderVideoWorker& video_;
  RenderAudioWorker& audio_;
};

}  // namespace Render
