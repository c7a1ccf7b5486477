#pragma once
// The readers open paths: each input is written to one file of the process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace Fuzz {

// The file is removed when the process ends.
inline const std::wstring& inputPath(const char* extension) {
  struct Path {
    std::string narrow;
    std::wstring wide;
    ~Path() { std::remove(narrow.c_str()); }
  };
  static const Path path = [extension] {
    // In memory when the system has it: the file is written at every run.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string narrow = std::string(folder) + "/tavren-fuzz-" + std::to_string(getpid()) + "." + extension;
    return Path{narrow, std::wstring(narrow.begin(), narrow.end())};
  }();
  return path.wide;
}

inline bool writeInput(const char* extension, const std::uint8_t* data, std::size_t size) {
  const std::wstring& wide = inputPath(extension);
  const std::string path(wide.begin(), wide.end());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  return written;
}

}  // namespace Fuzz
