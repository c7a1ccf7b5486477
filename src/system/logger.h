#pragma once
// The logger service: while it exists every log line goes to up to three
// sinks, each behind its own level threshold (0 turns a sink off): the
// debugger output, the view list that the log panel shows, and one log file
// per run in "%Log%", which also removes old log files.
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "system/config.h"
#include "system/file.h"
#include "system/log.h"
#include "system/service.h"

namespace System {

class Logger : public Service<Logger> {
 public:
  struct Entry {
    const Log::Type* type;
    std::string text;  // one line
  };

  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  static void onLog(const Log::Type& type, const char* tag, const char* message);
  void write(const Log::Type& type, const char* tag, const char* message);

  // Brings the front ends' cheap filter up to date after a threshold changed.
  void updateLevels();

  // Settings ("Logger" section of the main ini document).
  int maxViewLine = 200;
  int maxFileNum = 5;
  int viewLogLevel = 2;
  int fileLogLevel = 4;
  int debuggerLogLevel = 0;

  // For the log panel: read the view list and the counter only while holding
  // the mutex. Newest entry first; the counter grows with every entry.
  std::mutex mutex;
  std::deque<Entry> viewList;
  int viewCounter = 1;

 protected:
  // The folder of the log files, ending with a separator ("%Log%/" for the
  // service).
  explicit Logger(std::wstring logFolder);

 private:
  void appendView(const Log::Type& type, const char* line);
  void writeFile(const char* line, std::size_t length);
  void deleteOldFiles(const std::wstring& current);

  std::wstring logFolder_;
  Config config_{"Logger"};
  Config::Int maxViewLineKey_{config_, "MaxViewLine", &maxViewLine};
  Config::Int maxFileNumKey_{config_, "MaxFileNum", &maxFileNum};
  Config::Int viewLogLevelKey_{config_, "ViewLogLevel", &viewLogLevel};
  Config::Int fileLogLevelKey_{config_, "FileLogLevel", &fileLogLevel};
  Config::Int debuggerLogLevelKey_{config_, "DebuggerLogLevel", &debuggerLogLevel};
  // Declared before the sinks so that the section is saved after they close.
  std::optional<Config::Saver> saver_;
  File file_;
  std::atomic<std::thread::id> writer_{};
};

}  // namespace System
