#pragma once
// The system's "ANSI code page" (CP932) for the stored legacy files that
// need it; shown and logged texts are UTF-8. Conversions never throw; a
// failure gives an empty string.
#include <string>
#include <string_view>

namespace Platform {

// CP932 bytes to a wide string; invalid bytes become U+FFFD.
std::wstring ansiToWide(std::string_view bytes);
// Wide text to CP932; characters the code page lacks become '?'.
std::string wideToAnsi(std::wstring_view text);

}  // namespace Platform
