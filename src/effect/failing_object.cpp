#include "effect/failing_object.h"

#include "effect/neighbours.h"
#include "effect/render_context.h"
#include "system/log.h"
#include "system/text.h"

namespace Effect {

std::wstring failingObject(const Render::RenderObject* context) {
  const auto shown = neighbours().shownObject;
  if (context == nullptr || !context->currentObject || shown == nullptr) return {};
  const std::wstring name = shown(*context->currentObject);
  return name.empty() ? name : name + L" : ";
}

void warnScriptException(const char* tag, const Render::RenderObject* context, const char* what) {
  System::Log::warn(tag, "script exception: %s%s", System::toUtf8(failingObject(context)).c_str(), what);
}

}  // namespace Effect
