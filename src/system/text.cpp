#include "system/text.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/os/codepage.h"

namespace System {

// ---- encodings -------------------------------------------------------------

using Platform::appendUtf8;
using Platform::decodeUtf8;

std::wstring toWide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t consumed;
    const long cp = decodeUtf8(utf8, i, consumed);
    out.push_back(cp < 0 ? L'\uFFFD' : static_cast<wchar_t>(cp));
    i += consumed;
  }
  return out;
}

std::string toUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) appendUtf8(out, static_cast<char32_t>(c));
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t consumed;
    if (decodeUtf8(bytes, i, consumed) < 0) return false;
    i += consumed;
  }
  return true;
}

std::size_t utf8Prefix(std::string_view text, std::size_t limit) {
  const std::size_t cut = std::min(text.size(), limit);
  // The last lead byte within the cut, behind at most three continuation
  // bytes; its sequence must end inside the cut.
  std::size_t lead = cut;
  while (lead > 0 && cut - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return cut;
  const auto b0 = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  return lead - 1 + length > cut ? lead - 1 : cut;
}

std::string wideToAnsi(std::wstring_view text) { return Platform::wideToAnsi(text); }
std::wstring ansiToWide(std::string_view bytes) { return Platform::ansiToWide(bytes); }

std::u16string toUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(c > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(c));
    }
  }
  return out;
}

std::wstring fromUtf16(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(L'\uFFFD');
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

// ---- formatting ------------------------------------------------------------

namespace {

// "C" numbers with UTF-8 characters, so that "%ls" in a narrow format and
// "%hs" in a wide one convert Japanese text instead of failing.
locale_t cLocale() {
  static locale_t locale = [] {
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8 != static_cast<locale_t>(0) ? utf8 : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

// Runs the C library's formatter in that locale on this thread.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(cLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

template <typename Char>
void put(Char*& out, Char* end, char c) {
  if (out < end) *out++ = static_cast<Char>(c);
}

// Rewrites a Windows printf format for the C library. wideFormat selects the
// meaning of a bare "%s"/"%c": wide in a wide format, narrow in a narrow one.
// The result always fits: each conversion grows by at most a few characters,
// and the caller's buffer is twice the input plus slack.
template <typename Char>
void translateFormat(const Char* in, Char* out, std::size_t outSize, bool wideFormat) {
  Char* end = out + outSize - 1;
  while (*in != 0 && out < end) {
    if (*in != '%') {
      *out++ = *in++;
      continue;
    }
    *out++ = *in++;
    if (*in == '%') {
      put(out, end, '%');
      ++in;
      continue;
    }
    // flags, width, precision
    while (*in != 0 && (*in == '-' || *in == '+' || *in == ' ' || *in == '#' || *in == '0' ||
                        *in == '*' || *in == '.' || (*in >= '1' && *in <= '9')))
      put(out, end, static_cast<char>(*in++));
    // length modifiers, Windows spellings included
    enum { None, Short, Long, Other } length = None;
    if (in[0] == 'I' && in[1] == '6' && in[2] == '4') {
      put(out, end, 'l'), put(out, end, 'l'), in += 3, length = Other;
    } else if (in[0] == 'I' && in[1] == '3' && in[2] == '2') {
      in += 3;
    } else if (in[0] == 'I') {
      put(out, end, 'z'), ++in, length = Other;
    } else if (*in == 'h') {
      ++in, length = Short;
      if (*in == 'h') put(out, end, 'h'), put(out, end, 'h'), ++in, length = Other;
    } else if (*in == 'l' || *in == 'w') {
      ++in, length = Long;
      if (*in == 'l') put(out, end, 'l'), put(out, end, 'l'), ++in, length = Other;
    } else if (*in == 'L' || *in == 'z' || *in == 'j' || *in == 't' || *in == 'q') {
      put(out, end, static_cast<char>(*in++)), length = Other;
    }
    const Char conversion = *in;
    if (conversion == 0) break;
    ++in;
    switch (conversion) {
      case 's':
      case 'c': {
        const bool wide = length == Long || (length == None && wideFormat);
        if (wide) put(out, end, 'l');
        put(out, end, static_cast<char>(conversion));
        break;
      }
      case 'S':
      case 'C': {
        const bool wide = length == Long || (length == None && !wideFormat);
        if (wide) put(out, end, 'l');
        put(out, end, conversion == 'S' ? 's' : 'c');
        break;
      }
      case 'p':
        // 16 upper-case hex digits; "0x" is part of the caller's format.
        put(out, end, '0'), put(out, end, '1'), put(out, end, '6');
        put(out, end, 'l'), put(out, end, 'X');
        break;
      default:
        if (length == Short) put(out, end, 'h');
        if (length == Long) put(out, end, 'l');
        put(out, end, static_cast<char>(conversion));
        break;
    }
  }
  *out = 0;
}

constexpr std::size_t kFormatSlack = 64;

}  // namespace

std::size_t vformatTo(char* buffer, std::size_t size, const char* fmt, va_list args) {
  if (size == 0) return 0;
  const std::size_t fmtLength = std::strlen(fmt);
  // Small formats use the stack: the log front ends must not allocate.
  char stackFormat[1024];
  std::vector<char> heapFormat;
  char* translated = stackFormat;
  std::size_t translatedSize = sizeof(stackFormat);
  if (fmtLength * 2 + kFormatSlack > sizeof(stackFormat)) {
    heapFormat.resize(fmtLength * 2 + kFormatSlack);
    translated = heapFormat.data();
    translatedSize = heapFormat.size();
  }
  translateFormat(fmt, translated, translatedSize, false);
  CLocaleScope scope;
  const int n = std::vsnprintf(buffer, size, translated, args);
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  if (static_cast<std::size_t>(n) < size) return static_cast<std::size_t>(n);
  // Cut: the last character must not be left half.
  const std::size_t length = utf8Prefix(std::string_view(buffer, size - 1), size - 1);
  buffer[length] = 0;
  return length;
}

std::size_t vformatTo(wchar_t* buffer, std::size_t size, const wchar_t* fmt, va_list args) {
  if (size == 0) return 0;
  const std::size_t fmtLength = std::wcslen(fmt);
  std::vector<wchar_t> translated(fmtLength * 2 + kFormatSlack);
  translateFormat(fmt, translated.data(), translated.size(), true);
  // vswprintf fails outright when the result does not fit, so format into a
  // growing buffer and cut afterwards.
  std::vector<wchar_t> work(size > 256 ? size : 256);
  CLocaleScope scope;
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vswprintf(work.data(), work.size(), translated.data(), copy);
    va_end(copy);
    if (n >= 0) {
      const std::size_t length = static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
      std::wmemcpy(buffer, work.data(), length);
      buffer[length] = 0;
      return length;
    }
    if (work.size() >= (std::size_t{1} << 24)) {  // an invalid format, not a short buffer
      buffer[0] = 0;
      return 0;
    }
    work.resize(work.size() * 4);
  }
}

std::size_t formatTo(char* buffer, std::size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::size_t n = vformatTo(buffer, size, fmt, args);
  va_end(args);
  return n;
}

std::size_t formatTo(wchar_t* buffer, std::size_t size, const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::size_t n = vformatTo(buffer, size, fmt, args);
  va_end(args);
  return n;
}

namespace {
// Formats into a growing string until the result fits.
template <typename Char>
std::basic_string<Char> vformatGrowing(const Char* fmt, va_list args) {
  std::basic_string<Char> out(256, Char(0));
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    const std::size_t n = vformatTo(out.data(), out.size() + 1, fmt, copy);
    va_end(copy);
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.resize(out.size() * 4);
  }
}
}  // namespace

std::string vformat(const char* fmt, va_list args) { return vformatGrowing(fmt, args); }
std::wstring vformat(const wchar_t* fmt, va_list args) { return vformatGrowing(fmt, args); }

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  return out;
}

std::wstring format(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::wstring out = vformat(fmt, args);
  va_end(args);
  return out;
}

// ---- numbers ---------------------------------------------------------------

namespace {
template <typename T>
bool parseWhole(std::string_view text, T& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  T parsed{};
  const auto [ptr, ec] = std::from_chars(first, last, parsed);
  if (ec != std::errc() || ptr != last || first == last) return false;
  value = parsed;
  return true;
}

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <typename T>
bool parseLeading(std::string_view text, T& value) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  // from_chars takes a '-' but no '+', and must not see a second sign.
  if (i < text.size() && text[i] == '+') {
    ++i;
    if (i < text.size() && text[i] == '-') return false;
  }
  T parsed{};
  const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), parsed);
  if (ec != std::errc()) return false;
  value = parsed;
  return true;
}
}  // namespace

bool parseLeadingInt(std::string_view text, int& value) { return parseLeading(text, value); }
bool parseLeadingFloat(std::string_view text, float& value) { return parseLeading(text, value); }
bool parseLeadingDouble(std::string_view text, double& value) { return parseLeading(text, value); }

bool parseInt(std::string_view text, int& value) { return parseWhole(text, value); }
bool parseInt64(std::string_view text, long long& value) { return parseWhole(text, value); }
bool parseDouble(std::string_view text, double& value) { return parseWhole(text, value); }

}  // namespace System
