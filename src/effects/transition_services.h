#pragma once
// What the transition masks are drawn with (the device layer's port
// Media::TransitionServices): the shared blur and the clip routines of
// the registered prototypes, the image cache and the luminance pass. Each
// entry finds its prototype when it runs, so the port can be installed
// before the effect registry exists; a missing prototype throws "default
// effect not found".
#include "media/neighbours.h"

namespace Effect {

Media::TransitionServices* transitionServices();

}  // namespace Effect
