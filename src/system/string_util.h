#pragma once
// Small text operations shared across the system.
#include <functional>
#include <string>
#include <vector>

namespace System {

// Replaces every occurrence left to right; replacements are not searched again.
void replaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement);
// Replaces each "{name}" (shortest match) by callback(name), every occurrence.
void replaceByCallback(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& callback);
// Removes leading and trailing U+0020 blanks only.
void trim(std::wstring& text);
void trim(std::string& text);
// Wide printf into at most 1023 characters.
std::wstring formatString(const wchar_t* format, ...);

constexpr std::size_t kTimeBufferSize = 32;
// "[-]hh:mm:ss.cc" and "[-]hh:mm:ss".
void formatTimeCentiseconds(wchar_t (&buffer)[kTimeBufferSize], double seconds);
void formatTime(wchar_t (&buffer)[kTimeBufferSize], double seconds);
// "1.500" -> "1.5", "2.000" -> "2"; texts without "." stay.
void trimTrailingZeros(std::string& number);
// The "%f" text without trailing zeros and point: 29.97 -> "29.97".
std::string formatDecimal(double value);

std::vector<std::string> split(const std::string& text, char separator);
std::vector<std::string> splitComma(const std::string& text);
std::vector<std::wstring> splitWide(const std::wstring& text, wchar_t separator);

// initial, then separator + element for each element of the range.
template <typename Range>
std::wstring join(const Range& range, std::wstring initial, wchar_t separator) {
  for (const auto& element : range) {
    initial.push_back(separator);
    initial.append(element);
  }
  return initial;
}

}  // namespace System
