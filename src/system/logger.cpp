#include "system/logger.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/os/file.h"
#include "platform/os/system_info.h"
#include "system/file_name.h"
#include "system/setting_service.h"

namespace System {

namespace {
std::atomic<Logger*> g_logger{nullptr};

bool passes(const Log::Type& type, int threshold) { return threshold > 0 && type.level >= threshold; }
}  // namespace

Logger::Logger() : Logger(L"%Log%/") {}

Logger::Logger(std::wstring logFolder) : logFolder_(std::move(logFolder)) {
  if (IniFile* settings = Setting::getMainIniFile()) {
    config_.load(*settings);
    saver_.emplace(config_, *settings);
  } else {
    config_.load(IniFile());
  }
  g_logger.store(this, std::memory_order_release);
  Log::setHandler(&Logger::onLog);
  updateLevels();
}

Logger::~Logger() {
  // Later log calls must not reach a logger that is going away.
  Log::setHandler(nullptr);
  g_logger.store(nullptr, std::memory_order_release);
}

void Logger::onLog(const Log::Type& type, const char* tag, const char* message) {
  if (Logger* logger = g_logger.load(std::memory_order_acquire)) logger->write(type, tag, message);
}

void Logger::updateLevels() {
  int lowest = INT_MAX;
  for (int threshold : {debuggerLogLevel, viewLogLevel, fileLogLevel})
    if (threshold > 0) lowest = std::min(lowest, threshold);
  if (Log::getHandler() == &Logger::onLog) Log::setMinimumLevel(lowest);
}

void Logger::write(const Log::Type& type, const char* tag, const char* message) {
  const std::thread::id self = std::this_thread::get_id();
  // A line logged while this thread is already writing (an exception built
  // inside a sink) is dropped rather than deadlocking.
  if (writer_.load(std::memory_order_relaxed) == self) return;
  std::lock_guard lock(mutex);
  writer_.store(self, std::memory_order_relaxed);
  char line[Log::kBufferSize];
  const std::size_t length = Log::formatLine(line, type.name, tag, message);
  if (passes(type, debuggerLogLevel)) Platform::outputDebugString(line);
  if (passes(type, viewLogLevel)) {
    try {
      appendView(type, line);
    } catch (...) {
    }
  }
  if (passes(type, fileLogLevel)) {
    try {
      writeFile(line, length);
    } catch (...) {
    }
  }
  writer_.store(std::thread::id(), std::memory_order_relaxed);
}

void Logger::appendView(const Log::Type& type, const char* line) {
  // One entry per line of the message, newest in front.
  const char* piece = line;
  while (*piece != '\0') {
    const char* end = piece + std::strcspn(piece, "\r\n");
    if (end > piece) {
      viewList.push_front({&type, std::string(piece, end)});
      ++viewCounter;
    }
    piece = *end != '\0' ? end + 1 : end;
  }
  const std::size_t limit = static_cast<std::size_t>(std::max(maxViewLine, 0));
  while (viewList.size() > limit) viewList.pop_back();
}

void Logger::writeFile(const char* line, std::size_t length) {
  if (!file_.isOpen()) {
    const std::wstring path = FileName::makeTimestamped(logFolder_, L"tavren2", L"log");
    file_.open(path, File::kWriteShared);
    deleteOldFiles(path);
  }
  file_.write(line, static_cast<std::uint32_t>(length));
}

void Logger::deleteOldFiles(const std::wstring& current) {
  std::wstring folder = logFolder_;
  FileName::expandVariable(folder);
  std::vector<FileEntry> entries = File::findFiles(FileName::joinPath(logFolder_, L"*.log"), folder);
  // Names carry their creation time: descending name order is newest first.
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.path > b.path; });
  const std::size_t keep = static_cast<std::size_t>(std::max(maxFileNum, 0));
  const std::wstring currentName = FileName::getFileName(current);
  for (std::size_t i = keep; i < entries.size(); ++i) {
    // The file being written stays, as an open log file cannot be deleted
    // where others may only read it.
    if (FileName::getFileName(entries[i].path) == currentName) continue;
    Platform::deleteFile(nativePath(entries[i].path));
  }
}

}  // namespace System
