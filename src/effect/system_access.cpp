#include "effect/system_access.h"

#include <cstdarg>

#include "system/exception.h"
#include "system/file_name.h"
#include "system/notice.h"
#include "system/setting_service.h"
#include "system/setting_values.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Effect::Access {

namespace {
constexpr std::size_t kErrorTextSize = 1024;
}  // namespace

std::wstring translateEffect(const std::wstring& text) {
  return Translate::translate(Translate::Table::Effect, text.c_str());
}

void expandVariable(std::wstring& path) { System::FileName::expandVariable(path); }

std::wstring defaultFontFamily() { return Setting::defaultFontFamily; }

const System::IniFile* effectConf() {
  const auto* settings = Setting::SettingService::Get();
  return settings != nullptr ? &settings->effectConf : nullptr;
}

System::IniFile* mainIniFile() { return Setting::getMainIniFile(); }

System::RGBA styleColor(const char* key) {
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (settings == nullptr) throw System::makeException("Effect::Access::styleColor", "setting service not ready.");
  return settings->colorSection.getValue(key).toRGBA();
}

void showError(const char* format, ...) {
  char buffer[kErrorTextSize];
  va_list args;
  va_start(args, format);
  System::vformatTo(buffer, sizeof buffer, format, args);
  va_end(args);
  System::Notice::showError(System::toWide(buffer));
}

void showErrorW(const wchar_t* format, ...) {
  wchar_t buffer[kErrorTextSize];
  va_list args;
  va_start(args, format);
  System::vformatTo(buffer, kErrorTextSize, format, args);
  va_end(args);
  System::Notice::showError(Translate::translate(Translate::Table::Message, buffer));
}


}  // namespace Effect::Access
