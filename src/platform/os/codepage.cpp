#include "platform/os/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace Platform {

namespace {

// One iconv descriptor per thread and direction: opening one is costly.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

Converter& fromAnsi() {
  thread_local Converter c("WCHAR_T", "CP932");
  return c;
}

Converter& toAnsi() {
  thread_local Converter c("CP932", "WCHAR_T");
  return c;
}

constexpr wchar_t kKeptByte = 0xDC00;

bool isKeptByte(wchar_t c) { return c >= kKeptByte + 0x80 && c <= kKeptByte + 0xFF; }

}  // namespace

long decodeUtf8(std::string_view bytes, std::size_t i, std::size_t& consumed) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  consumed = 1;
  if (b0 < 0x80) return b0;
  int length;
  long cp;
  long minimum;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  if (i + length > bytes.size()) return -1;
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  consumed = static_cast<std::size_t>(length);
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::wstring pathFromBytes(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t consumed;
    const long cp = decodeUtf8(bytes, i, consumed);
    out.push_back(cp < 0 ? static_cast<wchar_t>(kKeptByte + static_cast<unsigned char>(bytes[i]))
                         : static_cast<wchar_t>(cp));
    i += consumed;
  }
  return out;
}

std::string pathToBytes(std::wstring_view path) {
  std::string out;
  out.reserve(path.size());
  for (const wchar_t c : path) {
    if (isKeptByte(c)) {
      out.push_back(static_cast<char>(c - kKeptByte));
    } else {
      appendUtf8(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

std::wstring pathToDisplay(std::wstring_view path) {
  bool kept = false;
  for (const wchar_t c : path) kept = kept || isKeptByte(c);
  if (!kept) return std::wstring(path);
  const std::wstring legacy = ansiToWide(pathToBytes(path));
  if (!legacy.empty() && legacy.find(L'\uFFFD') == std::wstring::npos) return legacy;
  std::wstring shown(path);
  for (wchar_t& c : shown)
    if (isKeptByte(c)) c = L'\uFFFD';
  return shown;
}

std::wstring ansiToWide(std::string_view bytes) {
  std::wstring out;
  Converter& c = fromAnsi();
  if (!c.valid() || bytes.empty()) return out;
  iconv(c.get(), nullptr, nullptr, nullptr, nullptr);
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  wchar_t buffer[256];
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof(buffer);
    const size_t r = iconv(c.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, (sizeof(buffer) - outLeft) / sizeof(wchar_t));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or truncated sequence: replace one byte and go on.
      out.push_back(L'\uFFFD');
      ++in;
      --inLeft;
      iconv(c.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string wideToAnsi(std::wstring_view text) {
  std::string out;
  Converter& c = toAnsi();
  if (!c.valid() || text.empty()) return out;
  iconv(c.get(), nullptr, nullptr, nullptr, nullptr);
  out.reserve(text.size());
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(wchar_t);
  char buffer[512];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t r = iconv(c.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof(buffer) - outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out.push_back('?');
      in += sizeof(wchar_t);
      inLeft -= inLeft >= sizeof(wchar_t) ? sizeof(wchar_t) : inLeft;
      iconv(c.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace Platform
