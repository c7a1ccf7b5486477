#pragma once
// The system's "ANSI code page" (CP932) for the stored legacy files that
// need it; shown and logged texts are UTF-8. Conversions never throw; a
// failure gives an empty string.
//
// File names are bytes that need not be UTF-8. Their wide form keeps every
// byte: a byte that is no part of valid UTF-8 becomes U+DC00 + byte, a lone
// surrogate that no text holds, and turns back into that byte on the way
// out, so such a file can be opened, listed and dragged like any other.
#include <string>
#include <string_view>

namespace Platform {

// Decodes the UTF-8 sequence at bytes[i] (i < size): the code point, or -1
// when the sequence is malformed, overlong, a surrogate or above U+10FFFF
// (consumed is then 1).
long decodeUtf8(std::string_view bytes, std::size_t i, std::size_t& consumed);
// Appends a code point as UTF-8; a surrogate or a value above U+10FFFF
// goes as U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// A file name's bytes to its wide form, and back.
std::wstring pathFromBytes(std::string_view bytes);
std::string pathToBytes(std::wstring_view path);
// The name of that form as shown to the user: unchanged when every byte
// was UTF-8; else its CP932 reading when the bytes are valid CP932 (names
// written under the legacy code page); else each kept byte as U+FFFD.
std::wstring pathToDisplay(std::wstring_view path);

// CP932 bytes to a wide string; invalid bytes become U+FFFD.
std::wstring ansiToWide(std::string_view bytes);
// Wide text to CP932; characters the code page lacks become '?'.
std::string wideToAnsi(std::wstring_view text);

}  // namespace Platform
