#pragma once
// A tracking tooltip window in the shape of Win32's "tooltips_class32" with
// one absolute tracking tool: the program sets its text and its top-left
// screen position and switches tracking on and off, which shows and hides
// it. The tip sizes itself to its text (lines break only at line breaks,
// and beyond the maximum width).
//
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace Platform::Ui {

struct ToolTipWindow;
using HTOOLTIP = ToolTipWindow*;

// Null with the last error set (ERROR_NOT_READY without an application).
HTOOLTIP createToolTip(HWND owner);
void destroyToolTip(HTOOLTIP tip);
bool toolTipSetText(HTOOLTIP tip, const std::wstring& text);
bool toolTipSetMaxWidth(HTOOLTIP tip, std::int32_t width);
// The tip's top-left corner in screen pixels.
bool toolTipTrackPosition(HTOOLTIP tip, std::int32_t x, std::int32_t y);
bool toolTipTrackActivate(HTOOLTIP tip, bool active);
// The tip's window rectangle in screen pixels.
bool getToolTipRect(HTOOLTIP tip, RECT* rect);
bool isToolTipVisible(HTOOLTIP tip);
std::wstring getToolTipText(HTOOLTIP tip);

}  // namespace Platform::Ui
