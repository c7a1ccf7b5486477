#pragma once
// The services a whole-frame render needs, made and released in start-up
// order: translation, events, the effect registry with a given list of
// built-in effects, undo, the edit service and the render service, whose
// video worker renders the frames. The Direct3D service and the shared
// pipeline lists come from the caller.
#include <optional>
#include <span>

#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "render/render_service.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace RenderTesting {

class RenderServices {
 public:
  using EffectList = std::span<const Effect::BuiltinEffect> (*)();

  explicit RenderServices(EffectList effects) {
    translate_.emplace();
    events_.emplace();
    installed_.install(Effect::neighbours().builtinEffects, effects);
    registry_.emplace();
    undo_.emplace();
    edit_.emplace();
  }
  ~RenderServices() {
    render_.reset();
    edit_.reset();
    undo_.reset();
    registry_.reset();
    installed_.remove();
    events_.reset();
    translate_.reset();
  }
  RenderServices(const RenderServices&) = delete;
  RenderServices& operator=(const RenderServices&) = delete;

  // Made after the scene is set up, as start-up makes it last.
  Render::RenderVideoWorker& startWorker() {
    render_.emplace();
    return worker();
  }
  Render::RenderVideoWorker& worker() { return Render::RenderService::Get()->videoWorker; }

 private:
  System::Installer installed_;
  std::optional<System::ServiceReference<Translate::TranslateService>> translate_;
  std::optional<System::ServiceReference<Event::EventService>> events_;
  std::optional<System::ServiceReference<Effect::EffectService>> registry_;
  std::optional<System::ServiceReference<Undo::UndoService>> undo_;
  std::optional<System::ServiceReference<Edit::EditService>> edit_;
  std::optional<System::ServiceReference<Render::RenderService>> render_;
};

}  // namespace RenderTesting
