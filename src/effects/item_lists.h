#pragma once
// Choice lists that several built-in effects share: the names of the
// resource service's figure and transition lists (empty lists while the
// resource service is absent).
#include <memory>

#include "effect/effect_items.h"

namespace Effect {

using SharedList = EffectItemSelect::SharedList;

// The figure names by index.
std::shared_ptr<SharedList> figureNameList();
// The wipe names by index: the built-in wipes, then the transition images.
std::shared_ptr<SharedList> transitionNameList();

}  // namespace Effect
