#pragma once
// Process-wide values taken from "style.conf" once, when the setting service
// is built ("Layout" after its high-DPI scaling). Before that the ints are 0
// and the family is empty; later changes of the settings do not reach them.
#include <string>

#include "system/color.h"

namespace Setting {

extern std::wstring defaultFontFamily;  // "Font" "DefaultFamily"
extern int windowSeparatorSize;         // "Layout" "WindowSeparatorSize"
extern int footerHeight;                // "Layout" "FooterHeight"
extern int scrollBarSize;               // "Layout" "ScrollBarSize"
extern int settingItemHeight;           // "Layout" "SettingItemHeight", required
extern int settingItemRowPitch;         // settingItemHeight + 2
extern int explorerHeaderHeight;        // "Layout" "ExplorerHeaderHeight", required
extern int titleHeaderHeight;           // "Layout" "TitleHeaderHeight"
extern int listItemHeight;              // "Layout" "ListItemHeight", required

}  // namespace Setting
