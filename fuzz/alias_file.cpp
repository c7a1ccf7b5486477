// Loads any bytes as an object alias onto the timeline and as an effect
// alias into an object; a project holding the result must save and read
// back without a fault.
#include <cstdint>
#include <cstdlib>

#include "edit/alias_file.h"
#include "fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::Services& services = Fuzz::Services::get();
  Edit::EditService& edit = services.edit();
  const std::wstring objectAlias = services.path("input.object");
  const std::wstring effectAlias = services.path("input.effect");
  const std::wstring saved = services.path("aliased.tvp2");

  edit.resetProject();
  Fuzz::Services::write(objectAlias, data, size);
  Fuzz::Services::write(effectAlias, data, size);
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
  Fuzz::Services::takeErrorCount();
  Fuzz::loadProject(edit, saved);
  if (Fuzz::Services::takeErrorCount() != 0) std::abort();
  return 0;
}
