// Imports any bytes as a legacy object file into a new scene; a project
// holding what was imported must save and read back without a fault.
#include <cstdint>
#include <cstdlib>

#include "fuzz_install.h"
#include "fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::Services& services = Fuzz::Services::get();
  Edit::EditService& edit = services.edit();
  const std::wstring input = Fuzz::Installation::get().path("input.mto");
  const std::wstring saved = Fuzz::Installation::get().path("imported.tvp2");

  edit.resetProject();
  Fuzz::Installation::write(input, data, size);
  edit.createSceneFromMto(input);
  edit.project.saveProjectFile(saved);
  Fuzz::Installation::takeErrorCount();
  Fuzz::loadProject(edit, saved);
  if (Fuzz::Installation::takeErrorCount() != 0) std::abort();  // the import made what the reader refuses
  return 0;
}
