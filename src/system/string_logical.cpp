#include "system/string_logical.h"

#include <cwctype>

namespace System {
namespace {

wchar_t fold(wchar_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<wchar_t>(c - 0xFF01 + 0x21);  // full-width ASCII
  if (c >= 0x30A1 && c <= 0x30F6) c = static_cast<wchar_t>(c - 0x60);           // katakana to hiragana
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Letters, digits and the scripts' own characters count; punctuation,
// symbols and blanks do not.
bool counts(wchar_t c) {
  if (c >= 0x80) return !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xFF01 && c <= 0xFF0F) && !(c >= 0xFF1A && c <= 0xFF20) &&
                        !(c >= 0xFF3B && c <= 0xFF40) && !(c >= 0xFF5B && c <= 0xFF65);
  return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

}  // namespace

int compareStringLogical(std::wstring_view a, std::wstring_view b) {
  std::size_t i = 0, j = 0;
  while (true) {
    while (i < a.size() && !counts(fold(a[i]))) ++i;
    while (j < b.size() && !counts(fold(b[j]))) ++j;
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    const wchar_t ca = fold(a[i]), cb = fold(b[j]);
    if (isDigit(ca) && isDigit(cb)) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(fold(a[ei]))) ++ei;
      while (ej < b.size() && isDigit(fold(b[ej]))) ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && fold(a[si]) == L'0') ++si;  // leading zeros do not count
      while (sj + 1 < ej && fold(b[sj]) == L'0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      for (; si < ei; ++si, ++sj) {
        const wchar_t da = fold(a[si]), db = fold(b[sj]);
        if (da != db) return da < db ? -1 : 1;
      }
      i = ei;
      j = ej;
      continue;
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
}

}  // namespace System
