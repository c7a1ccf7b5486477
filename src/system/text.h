#pragma once
// Text encodings and printf-style formatting with the system's conventions:
// wide strings inside; UTF-8 in files and in every text that is shown or
// logged (exception texts, log lines, boxes); CP932, the "ANSI code page",
// only where a stored legacy file needs it. printf formats keep their
// Windows meaning (in a wide format "%s" is a wide string, "%p" is 16
// upper-case hex digits), numbers use the "C" locale, and wide arguments of
// narrow formats (and narrow ones of wide formats) convert as UTF-8.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace System {

// UTF-8 to wide; malformed sequences become U+FFFD.
std::wstring toWide(std::string_view utf8);
// Wide to UTF-8.
std::string toUtf8(std::wstring_view text);
// Wide to the ANSI code page of legacy files; unmappable characters become
// '?'.
std::string wideToAnsi(std::wstring_view text);
// ANSI code page bytes (legacy files) to wide.
std::wstring ansiToWide(std::string_view bytes);
// Strict UTF-8 validation (no overlongs, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// The longest length up to limit that does not end inside a UTF-8
// sequence, for cutting texts to a buffer.
std::size_t utf8Prefix(std::string_view text, std::size_t limit);
// UTF-16 code units, for places that count or hash them.
std::u16string toUtf16(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view text);

// Formats into buffer (size > 0), cutting at size - 1 (a narrow text never
// inside a UTF-8 sequence); returns the length written. Never allocates.
std::size_t vformatTo(char* buffer, std::size_t size, const char* format, va_list args);
std::size_t vformatTo(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args);
std::size_t formatTo(char* buffer, std::size_t size, const char* format, ...);
std::size_t formatTo(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);

// Unbounded formatting into a new string.
std::string vformat(const char* format, va_list args);
std::wstring vformat(const wchar_t* format, va_list args);
std::string format(const char* format, ...);
std::wstring format(const wchar_t* format, ...);

// "C"-locale number parsing: the whole text must be the number.
bool parseInt(std::string_view text, int& value);
bool parseInt64(std::string_view text, long long& value);
bool parseDouble(std::string_view text, double& value);
// The standard string-to-number reading: leading white space and a sign are
// accepted and reading stops at the first character that does not belong
// ("12abc" gives 12). False when no digit was read or the value is out of
// range.
bool parseLeadingInt(std::string_view text, int& value);
bool parseLeadingFloat(std::string_view text, float& value);
bool parseLeadingDouble(std::string_view text, double& value);

}  // namespace System
