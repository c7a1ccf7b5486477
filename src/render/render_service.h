#pragma once
// The render service: the video worker, then the audio worker. While it
// lives the effect framework's anchors reach rendering through it.
#include "render/anchor_access.h"
#include "render/render_worker.h"
#include "system/service.h"

namespace Render {

class RenderService : public System::Service<RenderService> {
 public:
  RenderService();
  ~RenderService();
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  RenderVideoWorker videoWorker;
  RenderAudioWorker audioWorker;
  // (later) Render::MoviePlayer

 private:
  AnchorAccess anchorAccess_{videoWorker.visibleClippingObject};
};

// Mix-in of classes that keep the service.
class RenderInstance {
 protected:
  RenderInstance() : renderService(RenderService::Get()) {}
  RenderService* renderService;
};

}  // namespace Render
