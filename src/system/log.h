#pragma once
// Log front ends. Every call formats its message into a fixed buffer and hands
// it to one process-wide handler; until the logger service installs its own,
// the default handler formats the line and drops it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace System::Log {

struct Type {
  const char* name;
  int level;
  std::uint32_t color;  // 0xRRGGBB, for the log panel
};

extern const Type verboseType;  // "VERBOSE", 1
extern const Type infoType;     // "INFO", 2
extern const Type warnType;     // "WARN", 3
extern const Type errorType;    // "ERROR", 4
extern const Type scriptType;   // "SCRIPT", 2

constexpr std::size_t kBufferSize = 1024;

using Handler = void (*)(const Type& type, const char* tag, const char* message);

void defaultHandler(const Type& type, const char* tag, const char* message);
// Replaces the handler; nullptr restores the default one. Either resets the
// minimum level to 0, so that every line reaches the new handler.
void setHandler(Handler handler);
Handler getHandler();

// Lines of a lower level are dropped by the front ends before any formatting:
// the logger keeps this at the lowest threshold of its sinks.
void setMinimumLevel(int level);
int getMinimumLevel();

// Writes "[MM/DD hh:mm:ss] [type] [tag] message\n" (local time), cut at
// kBufferSize - 1 bytes; returns the length.
std::size_t formatLine(char (&buffer)[kBufferSize], const char* typeName, const char* tag,
                       const char* message);

void verbose(const char* tag, const char* format, ...);
void info(const char* tag, const char* format, ...);
void warn(const char* tag, const char* format, ...);
void error(const char* tag, const char* format, ...);
void verboseW(const char* tag, const wchar_t* format, ...);
void infoW(const char* tag, const wchar_t* format, ...);
void warnW(const char* tag, const wchar_t* format, ...);
void errorW(const char* tag, const wchar_t* format, ...);
void script(const std::wstring& source, const char* format, ...);
void scriptW(const std::wstring& source, const wchar_t* format, ...);

// Hands an already formatted message to the handler (subject to the minimum
// level like the front ends).
void write(const Type& type, const char* tag, const char* message);

}  // namespace System::Log
