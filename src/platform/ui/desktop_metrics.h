#pragma once
// The desktop's values for the setting service, from the application
// object of the user-interface layer. Without one every field stays empty.
#include "platform/os/system_info.h"

namespace Platform::Ui {

void queryDesktopMetrics(Platform::SystemMetrics& metrics);

}  // namespace Platform::Ui
