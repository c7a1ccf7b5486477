#pragma once
// A temporary installation for a fuzzing process: a folder in memory when
// the system has one, with a "data" sub-folder, taken as the executable's
// folder so that every folder variable points inside it; removed at exit.
// Errors the program would show are counted instead, and nothing is logged.
#include <string>

#include "system/installer.h"

namespace Fuzz {

class Installation {
 public:
  // Built on the first call; lives until the process ends.
  static Installation& get();

  // The folder, and a path in it.
  const std::string& folder() const { return folder_; }
  std::wstring path(const char* name) const;
  // Writes the bytes to the path, replacing what was there.
  static void write(const std::wstring& path, const unsigned char* data, std::size_t size);
  // Errors shown since the last call.
  static int takeErrorCount();

 private:
  Installation();
  std::string folder_;
  System::Installer installed_;
};

}  // namespace Fuzz
