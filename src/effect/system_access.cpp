#include "effect/system_access.h"

#include "system/file_name.h"

namespace Effect::Access {

std::wstring translateEffect(const std::wstring& text) { return text; }

void expandVariable(std::wstring& path) { System::FileName::expandVariable(path); }

std::wstring defaultFontFamily() { return L"Yu Gothic UI"; }

const System::IniFile* effectConf() { return nullptr; }

}  // namespace Effect::Access
