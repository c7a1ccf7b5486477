#include "component/file_drop.h"

#include "effect/effect_service.h"
#include "system/file_name.h"

namespace Component {

bool isObjectFile(const std::wstring& file) {
  if (System::FileName::getExtension(file) == L"object") return true;
  Effect::EffectService* registry = Effect::EffectService::Get();
  return registry != nullptr && registry->isSupportedFile(file);
}

}  // namespace Component
