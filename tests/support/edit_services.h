#pragma once
// The services that edits need, acquired in their start-up order with the
// given built-in effects installed for the registry, and released in the
// reverse order. Header-only: only tests that link the edit model include it.
#include <span>

#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace TestSupport {

class EditServices {
 public:
  using Builtins = std::span<const Effect::BuiltinEffect> (*)();
  explicit EditServices(Builtins builtins) : builtins_(Effect::neighbours().builtinEffects, builtins) {}

 private:
  System::ServiceReference<Translate::TranslateService> translate_;
  System::ServiceReference<Event::EventService> events_;
  System::Installer builtins_;
  System::ServiceReference<Effect::EffectService> registry_;
  System::ServiceReference<Undo::UndoService> undo_;
  System::ServiceReference<Edit::EditService> edit_;
};

}  // namespace TestSupport
