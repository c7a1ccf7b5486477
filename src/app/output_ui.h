#pragma once
// The file output's view of the windows while the dialogs and menus are not
// written: progress in the footer, the progress timer in the message loop's
// wait table, and the completion notice in the notification area. The
// dialogs and boxes still answer as the headless base does.
#include "plugin/neighbours.h"

namespace App {

Plugin::OutputUi* outputWindowUi();

}  // namespace App
