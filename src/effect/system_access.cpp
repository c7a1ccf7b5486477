#include "effect/system_access.h"

namespace Effect::Access {

std::wstring translateEffect(const std::wstring& text) { return text; }

void expandVariable(std::wstring&) {}

std::wstring defaultFontFamily() { return L"Yu Gothic UI"; }

}  // namespace Effect::Access
