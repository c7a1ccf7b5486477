#include "effects/builtin_effect_base.h"

#include "system/log.h"

namespace Effect {

void logPassThrough(const wchar_t* name) {
  System::Log::warnW("Effect::BuiltinEffectBase", L"effect [%s] is not built yet; it passes its input through.", name);
}

}  // namespace Effect
