#include "system/setting_values.h"

#include "system/setting_service.h"

namespace Setting {

// Constant-initialised: no code runs for them before the entry point, so
// every module may read them at any time.
std::wstring defaultFontFamily;
int windowSeparatorSize = 0;
int footerHeight = 0;
int scrollBarSize = 0;
int settingItemHeight = 0;
int settingItemRowPitch = 0;
int explorerHeaderHeight = 0;
int titleHeaderHeight = 0;
int listItemHeight = 0;

std::vector<SettingValueUpdater>& settingValueUpdaters() {
  // Built on first use, so registrations from any module find it ready.
  static std::vector<SettingValueUpdater> updaters;
  return updaters;
}

namespace {

template <typename T, typename Getter>
bool registerValue(T& variable, Getter getter) {
  variable = T();
  settingValueUpdaters().push_back([&variable, getter](SettingService& settings) { variable = getter(settings); });
  return true;
}

int layoutInt(SettingService& settings, const char* key, int defaultValue) {
  return settings.layoutSection.getValue(key).toInt(defaultValue);
}

int requiredLayoutInt(SettingService& settings, const char* key) { return settings.layoutSection.getValue(key).toInt(); }

[[maybe_unused]] const bool registered =
    registerValue(defaultFontFamily,
                  [](SettingService& s) { return s.fontSection.getValue("DefaultFamily").toString(L"Yu Gothic UI"); }) &&
    registerValue(windowSeparatorSize, [](SettingService& s) { return layoutInt(s, "WindowSeparatorSize", 5); }) &&
    registerValue(footerHeight, [](SettingService& s) { return layoutInt(s, "FooterHeight", 24); }) &&
    registerValue(scrollBarSize, [](SettingService& s) { return layoutInt(s, "ScrollBarSize", 20); }) &&
    registerValue(settingItemHeight, [](SettingService& s) { return requiredLayoutInt(s, "SettingItemHeight"); }) &&
    registerValue(settingItemRowPitch,
                  [](SettingService& s) { return requiredLayoutInt(s, "SettingItemHeight") + 2; }) &&
    registerValue(explorerHeaderHeight, [](SettingService& s) { return requiredLayoutInt(s, "ExplorerHeaderHeight"); }) &&
    registerValue(titleHeaderHeight, [](SettingService& s) { return layoutInt(s, "TitleHeaderHeight", 22); }) &&
    registerValue(listItemHeight, [](SettingService& s) { return requiredLayoutInt(s, "ListItemHeight"); });

}  // namespace

}  // namespace Setting
