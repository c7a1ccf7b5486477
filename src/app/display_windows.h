#pragma once
// The display menu's ties to the timeline, the preview and the explorers,
// found among the main window's docked windows when a command runs.
#include "menu/neighbours.h"

namespace App {

Menu::DisplayWindows* displayWindows();

}  // namespace App
