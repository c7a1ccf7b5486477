#pragma once
// The services that edits need, acquired in their start-up order with the
// given built-in effects registered, and released in the reverse order.
// Header-only: only tests that link the edit model include it.
#include <span>

#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "system/event_service.h"
#include "system/service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace TestSupport {

class EditServices {
 public:
  explicit EditServices(std::span<const Effect::BuiltinEffect> builtins) : builtins_(builtins) {}

 private:
  struct Builtins {
    explicit Builtins(std::span<const Effect::BuiltinEffect> rows) { Effect::EffectService::setBuiltinEffects(rows); }
    ~Builtins() { Effect::EffectService::setBuiltinEffects({}); }
  };
  System::ServiceReference<Translate::TranslateService> translate_;
  System::ServiceReference<Event::EventService> events_;
  Builtins builtins_;
  System::ServiceReference<Effect::EffectService> registry_;
  System::ServiceReference<Undo::UndoService> undo_;
  System::ServiceReference<Edit::EditService> edit_;
};

}  // namespace TestSupport
