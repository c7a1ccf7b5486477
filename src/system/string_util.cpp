#include "system/string_util.h"

#include <cmath>
#include <cstdarg>

#include "system/text.h"

namespace System {

void replaceAll(std::wstring& text, const std::wstring& search, const std::wstring& replacement) {
  if (search.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::wstring::npos) {
    text.replace(pos, search.size(), replacement);
    pos += replacement.size();
  }
}

namespace {
bool isLineEnd(wchar_t c) { return c == L'\n' || c == L'\r' || c == L'\u2028' || c == L'\u2029'; }
}  // namespace

void replaceByCallback(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& callback) {
  // A name is at least one character up to the first "}" after it, on one
  // line; a "{" that starts none is plain text. (A hand scan: std::regex
  // made this the slowest file of the library to compile.)
  const std::wstring source = text;
  std::size_t pos = 0;
  while ((pos = source.find(L'{', pos)) != std::wstring::npos) {
    std::size_t close = pos + 1;
    while (close < source.size() && !isLineEnd(source[close]) && (source[close] != L'}' || close == pos + 1)) ++close;
    if (close >= source.size() || source[close] != L'}') {
      ++pos;
      continue;
    }
    replaceAll(text, source.substr(pos, close + 1 - pos), callback(source.substr(pos + 1, close - pos - 1)));
    pos = close + 1;
  }
}

namespace {
template <typename S>
void trimBlanks(S& text) {
  const auto first = text.find_first_not_of(static_cast<typename S::value_type>(' '));
  if (first == S::npos) {
    text.clear();
    return;
  }
  const auto last = text.find_last_not_of(static_cast<typename S::value_type>(' '));
  text = text.substr(first, last - first + 1);
}

template <typename S>
std::vector<S> splitAt(const S& text, typename S::value_type separator) {
  std::vector<S> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = text.find(separator, start);
    if (pos == S::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

struct TimeParts {
  const wchar_t* sign;
  long long hours;
  int minutes;
  int seconds;
  int centiseconds;
};

TimeParts splitTime(double seconds) {
  const double magnitude = std::fabs(seconds);
  const auto whole = static_cast<long long>(magnitude);
  return {seconds < 0 ? L"-" : L"", whole / 3600, static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60),
          static_cast<int>(static_cast<long long>(magnitude * 100) % 100)};
}
}  // namespace

void trim(std::wstring& text) { trimBlanks(text); }
void trim(std::string& text) { trimBlanks(text); }

std::wstring formatString(const wchar_t* fmt, ...) {
  wchar_t buffer[1024];
  va_list args;
  va_start(args, fmt);
  const std::size_t n = vformatTo(buffer, 1024, fmt, args);
  va_end(args);
  return std::wstring(buffer, n);
}

void formatTimeCentiseconds(wchar_t (&buffer)[kTimeBufferSize], double seconds) {
  const TimeParts t = splitTime(seconds);
  formatTo(buffer, kTimeBufferSize, L"%s%02lld:%02d:%02d.%02d", t.sign, t.hours, t.minutes, t.seconds,
           t.centiseconds);
}

void formatTime(wchar_t (&buffer)[kTimeBufferSize], double seconds) {
  const TimeParts t = splitTime(seconds);
  formatTo(buffer, kTimeBufferSize, L"%s%02lld:%02d:%02d", t.sign, t.hours, t.minutes, t.seconds);
}

void trimTrailingZeros(std::string& number) {
  if (number.find('.') == std::string::npos) return;
  while (!number.empty() && number.back() == '0') number.pop_back();
  if (!number.empty() && number.back() == '.') number.pop_back();
}

std::string formatDecimal(double value) {
  std::string text = format("%f", value);
  trimTrailingZeros(text);
  return text;
}

std::vector<std::string> split(const std::string& text, char separator) { return splitAt(text, separator); }
std::vector<std::string> splitComma(const std::string& text) { return splitAt(text, ','); }
std::vector<std::wstring> splitWide(const std::wstring& text, wchar_t separator) {
  return splitAt(text, separator);
}

}  // namespace System
