#include "effect/system_access.h"

#include "system/file_name.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/translate_service.h"

namespace Effect::Access {

std::wstring translateEffect(const std::wstring& text) {
  return Translate::translate(Translate::Table::Effect, text.c_str());
}

void expandVariable(std::wstring& path) { System::FileName::expandVariable(path); }

std::wstring defaultFontFamily() { return Setting::defaultFontFamily; }

const System::IniFile* effectConf() {
  const auto* settings = Setting::SettingService::Get();
  return settings != nullptr ? &settings->effectConf : nullptr;
}

}  // namespace Effect::Access
