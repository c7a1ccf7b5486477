#pragma once
// The program's docked windows while their panels are not written: each
// stands at its place as an empty panel, with its window id, its title and
// its default placement, in the order start-up builds the windows (layer
// editing, object settings, preview, colour, time and text settings, scene
// list, object list, the "ExplorerWindowNum" media explorers, the log). So
// the layout, its splitters, the placement menu and the placements kept
// across runs work in the program before the panels do. An empty panel is
// the "Background" colour with its title in the middle; a window whose
// panel is written leaves this list.
#include "app/startup.h"

namespace App {

// Builds the empty panels from the window `from` up to the window `to`
// (not included), or to the end with the explorers and the log when `to` is
// null; undoing the step releases them, last first.
Step emptyPanels(const char* from, const char* to);

}  // namespace App
