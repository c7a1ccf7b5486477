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

void replaceByCallback(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& callback) {
  // Each "{name}" of the original text, left to right: a name is at least
  // one character up to the next "}" and does not cross a line end.
  const std::wstring source = text;
  std::size_t open = source.find(L'{');
  while (open != std::wstring::npos) {
    const std::size_t close = source.find_first_of(L"}\r\n", open + 2);
    if (open + 1 >= source.size() || source[open + 1] == L'\r' || source[open + 1] == L'\n' ||
        close == std::wstring::npos || source[close] != L'}') {
      open = source.find(L'{', open + 1);
      continue;
    }
    replaceAll(text, source.substr(open, close + 1 - open), callback(source.substr(open + 1, close - open - 1)));
    open = source.find(L'{', close + 1);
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
