#include "system/log.h"

#include <atomic>
#include <cstdarg>
#include <ctime>

#include "system/text.h"

namespace System::Log {

const Type verboseType{"VERBOSE", 1, 0xCCCCCC};
const Type infoType{"INFO", 2, 0xFFFFFF};
const Type warnType{"WARN", 3, 0xFFFF7F};
const Type errorType{"ERROR", 4, 0xFF7F7F};
const Type scriptType{"SCRIPT", 2, 0x7FFF7F};

namespace {
std::atomic<Handler> g_handler{&defaultHandler};
std::atomic<int> g_minimumLevel{0};

// The one comparison a filtered-out line costs.
inline bool filteredOut(const Type& type) {
  return type.level < g_minimumLevel.load(std::memory_order_relaxed);
}

void writeNarrow(const Type& type, const char* tag, const char* format, va_list args) {
  char message[kBufferSize];
  vformatTo(message, sizeof(message), format, args);
  g_handler.load(std::memory_order_acquire)(type, tag, message);
}

void writeWide(const Type& type, const char* tag, const wchar_t* format, va_list args) {
  wchar_t message[kBufferSize];
  vformatTo(message, kBufferSize, format, args);
  const std::string utf8 = toUtf8(message);
  g_handler.load(std::memory_order_acquire)(type, tag, utf8.c_str());
}
}  // namespace

void defaultHandler(const Type& type, const char* tag, const char* message) {
  char line[kBufferSize];
  formatLine(line, type.name, tag, message);
}

void setHandler(Handler handler) {
  g_handler.store(handler != nullptr ? handler : &defaultHandler, std::memory_order_release);
  g_minimumLevel.store(0, std::memory_order_relaxed);
}

void setMinimumLevel(int level) { g_minimumLevel.store(level, std::memory_order_relaxed); }

int getMinimumLevel() { return g_minimumLevel.load(std::memory_order_relaxed); }

Handler getHandler() { return g_handler.load(std::memory_order_acquire); }

std::size_t formatLine(char (&buffer)[kBufferSize], const char* typeName, const char* tag,
                       const char* message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return formatTo(buffer, kBufferSize, "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n", local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, typeName, tag, message);
}

void write(const Type& type, const char* tag, const char* message) {
  if (filteredOut(type)) return;
  g_handler.load(std::memory_order_acquire)(type, tag, message);
}

#define TAVREN_LOG_FRONT(name, type)                       \
  void name(const char* tag, const char* format, ...) {    \
    if (filteredOut(type)) return;                         \
    va_list args;                                          \
    va_start(args, format);                                \
    writeNarrow(type, tag, format, args);                  \
    va_end(args);                                          \
  }                                                        \
  void name##W(const char* tag, const wchar_t* format, ...) { \
    if (filteredOut(type)) return;                         \
    va_list args;                                          \
    va_start(args, format);                                \
    writeWide(type, tag, format, args);                    \
    va_end(args);                                          \
  }

TAVREN_LOG_FRONT(verbose, verboseType)
TAVREN_LOG_FRONT(info, infoType)
TAVREN_LOG_FRONT(warn, warnType)
TAVREN_LOG_FRONT(error, errorType)
#undef TAVREN_LOG_FRONT

void script(const std::wstring& source, const char* format, ...) {
  if (filteredOut(scriptType)) return;
  const std::string tag = toUtf8(source);
  va_list args;
  va_start(args, format);
  writeNarrow(scriptType, tag.c_str(), format, args);
  va_end(args);
}

void scriptW(const std::wstring& source, const wchar_t* format, ...) {
  if (filteredOut(scriptType)) return;
  const std::string tag = toUtf8(source);
  va_list args;
  va_start(args, format);
  writeWide(scriptType, tag.c_str(), format, args);
  va_end(args);
}

}  // namespace System::Log
