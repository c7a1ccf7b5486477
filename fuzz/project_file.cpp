// Reads any bytes as a project file; whatever was read must save, and the
// saved file must read back without a fault. Reading settles a project
// (an empty grid list reads as the settings' list), so from the second
// save on a round trip must give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fuzz_install.h"
#include "fuzz_services.h"
#include "system/file.h"

namespace {

std::string bytesOf(const std::wstring& path) {
  std::ifstream in(System::nativePath(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::Services& services = Fuzz::Services::get();
  Edit::EditService& edit = services.edit();
  const std::wstring input = Fuzz::Installation::get().path("input.tvp2");
  const std::wstring first = Fuzz::Installation::get().path("first.tvp2");
  const std::wstring second = Fuzz::Installation::get().path("second.tvp2");
  const std::wstring third = Fuzz::Installation::get().path("third.tvp2");

  Fuzz::Installation::write(input, data, size);
  Fuzz::loadProject(edit, input);
  edit.project.saveProjectFile(first);
  Fuzz::Installation::takeErrorCount();

  Fuzz::loadProject(edit, first);
  if (Fuzz::Installation::takeErrorCount() != 0) std::abort();  // the writer wrote what the reader refuses
  edit.project.saveProjectFile(second);
  Fuzz::loadProject(edit, second);
  edit.project.saveProjectFile(third);
  if (Fuzz::Installation::takeErrorCount() != 0) std::abort();
  if (bytesOf(second) != bytesOf(third)) std::abort();  // a round trip changed the project
  return 0;
}
