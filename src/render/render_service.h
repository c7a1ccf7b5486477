#pragma once
// The render service: the video worker, then the audio worker.
#include "render/render_worker.h"
#include "system/service.h"

namespace Render {

class RenderService : public System::Service<RenderService> {
 public:
  RenderVideoWorker videoWorker;
  RenderAudioWorker audioWorker;
  // (later) Render::MoviePlayer
};

// Mix-in of classes that keep the service.
class RenderInstance {
 protected:
  RenderInstance() : renderService(RenderService::Get()) {}
  RenderService* renderService;
};

}  // namespace Render
