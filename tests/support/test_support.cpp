#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <random>

namespace TestSupport {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("tavren-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {
std::mutex g_mutex;
std::vector<LogCapture::Entry> g_entries;
}  // namespace

LogCapture::LogCapture() : previous_(System::Log::getHandler()) {
  clear();
  System::Log::setHandler(&LogCapture::onLog);
}

LogCapture::~LogCapture() { System::Log::setHandler(previous_); }

void LogCapture::onLog(const System::Log::Type& type, const char* tag, const char* message) {
  std::lock_guard lock(g_mutex);
  g_entries.push_back({type.name, tag, message});
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
  std::lock_guard lock(g_mutex);
  return g_entries;
}

std::vector<LogCapture::Entry> LogCapture::ofType(const std::string& type) const {
  std::vector<Entry> out;
  for (auto& e : entries())
    if (e.type == type) out.push_back(e);
  return out;
}

void LogCapture::clear() {
  std::lock_guard lock(g_mutex);
  g_entries.clear();
}

}  // namespace TestSupport
