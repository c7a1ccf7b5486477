#pragma once
// The readers open paths: each input is written to one file of the process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace Fuzz {

inline const std::wstring& inputPath(const char* extension) {
  static const std::string path = "/tmp/tavren-fuzz-" + std::to_string(getpid()) + "." + extension;
  static const std::wstring wide(path.begin(), path.end());
  return wide;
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
