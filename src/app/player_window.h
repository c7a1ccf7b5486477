#pragma once
// The movie player's ties to the windows: its timer waited on by the main
// window's message loop, and the cursor it shows while playing.
#include "render/neighbours.h"

namespace App {

Render::PlayerWindow* playerWindow();

}  // namespace App
