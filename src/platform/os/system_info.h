#pragma once
// What the system tells about the user's desktop and machine: the values the
// setting service measures once at start-up, the user-interface language,
// and the debugger output of the log.
#include <cstdint>
#include <optional>

namespace Platform {

// Each field is empty when nothing tells it; callers keep their own value.
struct SystemMetrics {
  std::optional<int> keyRepeatDelay;     // ms before a held key repeats
  std::optional<int> keyRepeatInterval;  // ms between repeats
  std::optional<int> caretBlinkTime;     // ms the caret stays on or off
  std::optional<int> dragWidth;          // movement that starts a drag
  std::optional<int> dragHeight;
  std::optional<int> doubleClickTime;    // ms
  std::optional<int> screenWidth;        // primary screen
  std::optional<int> screenHeight;
  std::optional<int> dpi;                // logical dots per inch
};

// What the desktop tells through the layer's port (neighbours.h): every
// field stays empty while nothing is installed, or when it knows nothing.
SystemMetrics queryDesktopMetrics();

// Installed memory in kilobytes; false (with the last error set) when the
// system cannot tell.
bool getPhysicallyInstalledSystemMemory(std::uint64_t& kilobytes);

// Whether the user's interface language is Japanese: the language of
// LC_ALL, LC_MESSAGES or LANG, the first that is set and not empty, is "ja".
bool isUserUiLanguageJapanese();

// Milliseconds on a monotonic clock (GetTickCount64): only differences
// between two readings mean anything.
std::uint64_t getTickCount64();

// The debugger output: standard error here.
void outputDebugString(const char* text);

}  // namespace Platform
