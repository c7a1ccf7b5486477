#pragma once
// The services a whole-frame render needs, made and released in start-up
// order: translation, events, the effect registry with a given list of
// built-in effects, undo, the edit service and the render service, whose
// video worker renders the frames. The Direct3D service and the shared
// pipeline lists come from the caller.
#include <optional>
#include <span>

#include "render/render_service.h"
#include "support/edit_services.h"
#include "system/service.h"

namespace RenderTesting {

class RenderServices {
 public:
  using EffectList = TestSupport::EditServices::Builtins;

  explicit RenderServices(EffectList effects) : edit_(effects) {}
  ~RenderServices() { render_.reset(); }
  RenderServices(const RenderServices&) = delete;
  RenderServices& operator=(const RenderServices&) = delete;

  // Made after the scene is set up, as start-up makes it last.
  Render::RenderVideoWorker& startWorker() {
    render_.emplace();
    return worker();
  }
  Render::RenderVideoWorker& worker() { return Render::RenderService::Get()->videoWorker; }

 private:
  TestSupport::EditServices edit_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

}  // namespace RenderTesting
