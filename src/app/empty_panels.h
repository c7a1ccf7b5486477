#pragma once
// The program's docked windows while their panels are not written: each
// stands at its place as an empty panel, with its window id, its title and
// its default placement, in the order start-up builds the windows (only
// layer editing is left). So the layout, its splitters, the placement menu
// and the placements kept across runs work in the program before the
// panels do. An empty panel is
// the "Background" colour with its title in the middle; a window whose
// panel is written leaves this list.
#include <string>
#include <vector>

#include "app/startup.h"

namespace App {

// Builds the empty panels of the listed window ids in their start-up order;
// undoing the step releases them, last first.
Step emptyPanels(std::vector<std::string> windowIds);

}  // namespace App
