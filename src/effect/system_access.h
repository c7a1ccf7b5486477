#pragma once
// The few system services the item code reads, in one place.
#include <string>

namespace System {
class IniFile;
}

namespace Effect::Access {

// The text through the "Effect" translation table when a language file is
// loaded, else the text itself.
std::wstring translateEffect(const std::wstring& text);
// Expands a leading folder variable in place.
void expandVariable(std::wstring& path);
// The default font family of the style settings.
std::wstring defaultFontFamily();
// The setting service's "effect.conf", null before the service exists.
const System::IniFile* effectConf();

}  // namespace Effect::Access
