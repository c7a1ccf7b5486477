#pragma once
// The user-interface lock: while a file output runs, the output service
// turns the user interface off and installs a hook that sees every message
// of the main window first. The window procedure reads both; nothing else
// writes them. User-interface thread only.
#include <functional>

#include "platform/ui/window.h"

namespace Plugin {

// True when it handled the message, which then goes no further.
using MessageHook = std::function<bool(Platform::Ui::HWND window, Platform::Ui::UINT message,
                                       Platform::Ui::WPARAM wParam, Platform::Ui::LPARAM lParam)>;

// True from start-up.
bool isUserInterfaceEnabled();
// Empty from start-up.
const MessageHook& getUserInterfaceMessageHook();
// Changes the lock only when enabled differs from the current state; the
// hook replaces the current one then.
void setUserInterfaceEnabled(bool enabled, MessageHook hook);

}  // namespace Plugin
