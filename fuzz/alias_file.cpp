// Loads any bytes as an object alias onto the timeline and as an effect
// alias into an object; a project holding the result must save and read
// back without a fault.
#include <cstdint>
#include <cstdlib>

#include "edit/alias_file.h"
#include "fuzz_install.h"
#include "fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::Services& services = Fuzz::Services::get();
  Edit::EditService& edit = services.edit();
  const std::wstring objectAlias = Fuzz::Installation::get().path("input.object");
  const std::wstring effectAlias = Fuzz::Installation::get().path("input.effect");
  const std::wstring saved = Fuzz::Installation::get().path("aliased.tvp2");

  edit.resetProject();
  Fuzz::Installation::write(objectAlias, data, size);
  Fuzz::Installation::write(effectAlias, data, size);
  Edit::EditCommand::loadObjectAlias(objectAlias, 1, 50);
  Edit::EditCommand::loadObjectAlias(effectAlias, 2, 0);
  std::shared_ptr<Edit::Object> target;
  {
    Edit::UpdateSection section = edit.beginUpdate();
    section.layersChanged = 1;
    Edit::Scene& scene = section.getScene();
    target = scene.createObject(L"図形", scene.lastLayer + 1, 0, 99);
  }
  Edit::EditCommand::loadEffectAlias(target, effectAlias, target->effects.front().get(), (size & 1) != 0);
  edit.project.saveProjectFile(saved);
  Fuzz::Installation::takeErrorCount();
  Fuzz::loadProject(edit, saved);
  if (Fuzz::Installation::takeErrorCount() != 0) std::abort();
  return 0;
}
