#pragma once
// The render service: the video worker, then the audio worker. While it
// lives the effect framework's anchors and the scripts reach rendering
// through it, and it
// offers the project's scenes to the caches, which read scenes used as media
// through their port.
#include <cstdint>
#include <memory>

#include "cache/neighbours.h"
#include "render/anchor_access.h"
#include "render/render_worker.h"
#include "render/script_access.h"
#include "system/installer.h"
#include "system/service.h"

namespace Render {

class RenderService : public System::Service<RenderService>, public Cache::SceneServices {
 public:
  RenderService();
  ~RenderService() override;
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  RenderVideoWorker videoWorker;
  RenderAudioWorker audioWorker;
  // (later) Render::MoviePlayer

  // Cache::SceneServices
  std::shared_ptr<Edit::Scene> getScene(std::int32_t id) override;
  bool isCurrentScenePlaying() override;

 private:
  AnchorAccess anchorAccess_{videoWorker.visibleClippingObject};
  ScriptAccess scriptAccess_{&videoWorker};
  System::Installer installed_;
};

// Mix-in of classes that keep the service.
class RenderInstance {
 protected:
  RenderInstance() : renderService(RenderService::Get()) {}
  RenderService* renderService;
};

}  // namespace Render
