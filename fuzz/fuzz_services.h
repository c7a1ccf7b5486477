#pragma once
// The services the edit model's readers run with, built once per fuzzing
// process on the temporary installation, with a small registry of effects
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

 private:
  Services();
  System::Installer installed_;
};

// Empties the project and reads the file into it as opening does; a read
// that throws leaves the project empty.
void loadProject(Edit::EditService& edit, const std::wstring& path);

}  // namespace Fuzz
