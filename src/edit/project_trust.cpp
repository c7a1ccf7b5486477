// Whether the code a project carries may run with every library: a project
// read from a file holding such code is asked about once, through the
// trust list that guards plugin modules and script files.
#include "edit/edit_service.h"
#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "system/log.h"

namespace Edit {

bool Project::carriesCode() const {
  for (const auto& entry : scenes) {
    const Scene& scene = *entry.second;
    for (std::int32_t i = 0; i <= scene.lastLayer; ++i) {
      for (const auto& object : scene.getLayerObjectList(i).objects) {
        for (const auto& effect : object->effects) {
          const auto* script = dynamic_cast<const Effect::ScriptEffect*>(effect.get());
          if (script != nullptr && script->carriesProjectCode()) return true;
        }
      }
    }
  }
  return false;
}

void EditService::confirmProjectCode(const std::wstring& opened) {
  if (project.codeTrusted) return;
  // The resume file goes by the project it was written from.
  const std::wstring& key = project.path.empty() ? opened : project.path;
  Effect::TrustServices* trust = Effect::neighbours().trust;
  if (trust == nullptr || !trust->checkTrustModule(key, nullptr)) {
    System::Log::infoW("Edit::EditService::confirmProjectCode", L"project code runs restricted : %s", key.c_str());
    return;
  }
  UpdateSection section = beginUpdate();
  project.codeTrusted = true;
  section.objectListeners = true;
}

}  // namespace Edit
