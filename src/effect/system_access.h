#pragma once
// The few system services the item code reads, in one place.
#include <string>

#include "system/color.h"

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
// The main ini document, null while no setting service holds it.
System::IniFile* mainIniFile();
// A colour of the style settings' "Color" section; throws when it is
// missing or malformed, or before the setting service exists.
System::RGBA styleColor(const char* key);

// Error boxes of registration failures, shown through System::Notice. The
// narrow form formats at most 1023 characters; the wide form also passes the
// text through the message table.
void showError(const char* format, ...);
void showErrorW(const wchar_t* format, ...);

}  // namespace Effect::Access
