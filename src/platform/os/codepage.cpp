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

}  // namespace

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
