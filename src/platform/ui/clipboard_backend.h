#pragma once
// The clipboard backend on the display's clipboard (internal to the UI layer).
#include <memory>

#include "platform/os/clipboard.h"

namespace Platform::Ui {

std::shared_ptr<Clipboard::Backend> makeClipboardBackend();

}  // namespace Platform::Ui
