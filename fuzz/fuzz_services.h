#pragma once
// The services the edit model's readers run with, built once per fuzzing
// process on a temporary installation, with a small registry of effects
// that carry one item of each common kind.
#include <string>

#include "edit/edit_service.h"
#include "system/installer.h"

namespace Fuzz {

class Services {
 public:
  // Builds everything on the first call.
  static Services& get();

  Edit::EditService& edit();
  // A path in the temporary folder.
  std::wstring path(const char* name) const;
  // Writes the bytes to the path.
  static void write(const std::wstring& path, const unsigned char* data, std::size_t size);
  // Errors shown or posted since the last call.
  static int takeErrorCount();

 private:
  Services();
  std::string folder_;
  System::Installer installed_;
};

// Empties the project and reads the file into it as opening does; a read
// that throws leaves the project empty.
void loadProject(Edit::EditService& edit, const std::wstring& path);

}  // namespace Fuzz
