#pragma once
// The services the edit model runs with, for tests that link the edit
// area: settings, translation, events, the effect registry, undo and the
// edit service, started in that order and stopped in reverse. The registry
// registers whatever built-in list is installed when they start.
#include "edit/edit_service.h"
#include "effect/effect_service.h"
#include "system/event_service.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace TestSupport {

// Members start in declaration order and stop in reverse.
class EditServices {
 private:
  System::ServiceReference<Setting::SettingService> settings_;
  System::ServiceReference<Translate::TranslateService> translate_;
  System::ServiceReference<Event::EventService> events_;
  System::ServiceReference<Effect::EffectService> registry_;
  System::ServiceReference<Undo::UndoService> undo_;
  System::ServiceReference<Edit::EditService> edit_;
};

}  // namespace TestSupport
