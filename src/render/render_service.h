#pragma once
// The render service: the video worker, then the audio worker. It renders
// scenes used as media for the caches (their render port), installed while
// it lives.
#include "cache/neighbours.h"
#include "render/audio_worker.h"
#include "render/render_worker.h"
#include "system/service.h"

namespace Render {

class RenderService : public System::Service<RenderService>, public Cache::SceneRenderServices {
 public:
  RenderService();
  ~RenderService() override;
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  RenderVideoWorker videoWorker;
  RenderAudioWorker audioWorker;
  // (later) Render::MoviePlayer

  // Cache::SceneRenderServices
  bool isRenderThread() override { return RenderWorkerBase::isInsideRender(); }
  void createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block,
                             std::function<void(std::shared_ptr<Media::AudioBuffer>)> done) override;
  void renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                        std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) override;
};

// Mix-in of classes that keep the service.
class RenderInstance {
 protected:
  RenderInstance() : renderService(RenderService::Get()) {}
  RenderService* renderService;
};

}  // namespace Render
