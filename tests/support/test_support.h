#pragma once
// Shared fixtures for the tests: temporary folders and log capture.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "system/log.h"

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Captures every log call made while it lives.
class LogCapture {
 public:
  struct Entry {
    std::string type;
    std::string tag;
    std::string message;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<Entry> entries() const;
  // Entries of one type ("ERROR", ...).
  std::vector<Entry> ofType(const std::string& type) const;
  void clear();

 private:
  static void onLog(const System::Log::Type& type, const char* tag, const char* message);
  System::Log::Handler previous_;
};

}  // namespace TestSupport
