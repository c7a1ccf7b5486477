#pragma once
// The file output's view of the windows: progress in the footer, the
// top-level menus greyed while an output runs, the progress timer in the
// message loop's wait table, the completion notice in the notification area
// with its sound, the save dialog, boxes and the savers' settings dialogs of
// the dialog area, and the savers' pop-up choices.
#include "plugin/neighbours.h"

namespace App {

Plugin::OutputUi* outputWindowUi();

}  // namespace App
