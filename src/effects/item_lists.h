#pragma once
// Choice lists that several built-in effects share: the blend modes of the
// outputs and the gradation, and the names of the resource service's figure
// and transition lists (empty lists while the resource service is absent).
#include <memory>

#include "effect/effect_items.h"

namespace Effect {

using SharedList = EffectItemSelect::SharedList;

// "通常" (0) to "差分" (12): the blend mode numbers of object drawing.
std::shared_ptr<SharedList> blendModeList();
// The figure names by index.
std::shared_ptr<SharedList> figureNameList();
// The wipe names by index: the built-in wipes, then the transition images.
std::shared_ptr<SharedList> transitionNameList();

}  // namespace Effect
