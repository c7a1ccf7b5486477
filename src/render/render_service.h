#pragma once
// The render service: the video worker, the audio worker and the movie
// player that drives both. While it lives the effect framework's anchors,
// the inputs and the scripts reach rendering through it, the caches read the
// project's scenes through it and have it render the scenes used as media,
// and file output has it render frames and sound.
#include <cstdint>
#include <functional>
#include <memory>

#include "cache/neighbours.h"
#include "effect/neighbours.h"
#include "plugin/neighbours.h"
#include "render/anchor_access.h"
#include "render/audio_worker.h"
#include "render/input_access.h"
#include "render/movie_player.h"
#include "render/render_worker.h"
#include "render/script_access.h"
#include "system/installer.h"
#include "system/service.h"

namespace Render {

class RenderService : public System::Service<RenderService>,
                      public Cache::SceneServices,
                      public Cache::SceneRenderServices,
                      public Plugin::OutputRender {
 public:
  RenderService();
  ~RenderService() override;
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  RenderVideoWorker videoWorker;
  RenderAudioWorker audioWorker;
  MoviePlayer moviePlayer{videoWorker, audioWorker};

  // Cache::SceneServices
  std::shared_ptr<Edit::Scene> getScene(std::int32_t id) override;
  bool isCurrentScenePlaying() override;
  // Cache::SceneRenderServices
  bool isRenderThread() override { return RenderWorkerBase::isInsideRender(); }
  void createSceneAudioBlock(const std::shared_ptr<Edit::Scene>& scene, std::int32_t block,
                             std::function<void(std::shared_ptr<Media::AudioBuffer>)> done) override;
  void renderSceneImage(const std::shared_ptr<Edit::Scene>& scene, std::int32_t frame,
                        std::function<void(std::shared_ptr<Media::ImageBuffer>)> done) override;
  // Plugin::OutputRender
  void requestFrame(std::int32_t frame, std::uint32_t format, bool straightAlpha, ImageDone done,
                    Stopped stopped) override;
  void requestAudio(std::int32_t frame, AudioDone done, Stopped stopped) override;
  void flushVideo() override { videoWorker.getRequestThread().flush(); }
  void flushAudio() override { audioWorker.getRequestThread().flush(); }

 private:
  AnchorAccess anchorAccess_{videoWorker.visibleClippingObject, videoWorker.cameraGrid, videoWorker.cameraFreeView};
  ScriptAccess scriptAccess_{&videoWorker, &audioWorker};
  InputAccess inputAccess_{videoWorker, audioWorker};
  System::Installer installed_;
};

// Mix-in of classes that keep the service.
class RenderInstance {
 protected:
  RenderInstance() : renderService(RenderService::Get()) {}
  RenderService* renderService;
};

// Mix-in of the windows that play, stop and show playback.
class MoviePlayerInstance {
 protected:
  MoviePlayerInstance() : moviePlayer(&RenderService::Get()->moviePlayer) {}
  MoviePlayer* moviePlayer;
};

}  // namespace Render
