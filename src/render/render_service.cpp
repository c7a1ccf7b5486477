#include "render/render_service.h"

namespace Render {

RenderService::RenderService() { Cache::neighbours().render = this; }

RenderService::~RenderService() {
  if (Cache::neighbours().render == this) Cache::neighbours().render = nullptr;
}

void RenderService::createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block,
                                          std::function<void(std::shared_ptr<Media::AudioBuffer>)> done) {
  audioWorker.createSceneAudioBlock(scene, block, std::move(done));
}

void RenderService::renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                                     std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) {
  videoWorker.renderSceneImage(scene, frame, std::move(done));
}

}  // namespace Render
