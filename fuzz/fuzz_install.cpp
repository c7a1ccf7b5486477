#include "fuzz_install.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/neighbours.h"
#include "system/text.h"

namespace Fuzz {

namespace {

int g_errors = 0;

void countError(const std::wstring&) { ++g_errors; }

}  // namespace

Installation& Installation::get() {
  static Installation* installation = new Installation();  // lives until the process ends
  return *installation;
}

Installation::Installation() {
  // Memory-backed when possible: every save flushes to the disk.
  char pattern[] = "/dev/shm/tavren-fuzz-XXXXXX";
  char fallback[] = "/tmp/tavren-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) made = mkdtemp(fallback);
  if (made == nullptr) std::abort();
  folder_ = made;
  static std::string removeAtExit;
  removeAtExit = folder_;
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(removeAtExit, error);
  });
  std::filesystem::create_directories(folder_ + "/data");
  System::FileName::setInstallFolderForTesting(System::toWide(folder_));
  System::FileName::initializeVariableList();
  installed_.install(System::neighbours().showError, &countError);
  // Damaged input logs a warning per line; formatting them would take
  // most of each run.
  System::Log::setMinimumLevel(System::Log::errorType.level + 1);
}

std::wstring Installation::path(const char* name) const { return System::toWide(folder_ + "/" + name); }

void Installation::write(const std::wstring& path, const unsigned char* data, std::size_t size) {
  std::ofstream(System::nativePath(path), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int Installation::takeErrorCount() { return std::exchange(g_errors, 0); }

}  // namespace Fuzz
