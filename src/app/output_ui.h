#pragma once
// The file output's view of the windows while the dialogs and menus are not
// written: progress in the footer, the top-level menus greyed while an
// output runs, the progress timer in the message loop's wait table, and the
// completion notice in the notification area with its sound, and the save
// dialog and boxes of the dialog area. The savers' settings dialogs still
// answer as the headless base does.
#include "plugin/neighbours.h"

namespace App {

Plugin::OutputUi* outputWindowUi();

}  // namespace App
