#include "effects/item_lists.h"

#include "media/figure_list.h"
#include "media/neighbours.h"
#include "media/transition_list.h"

namespace Effect {

std::shared_ptr<SharedList> figureNameList() {
  const Resource::FigureList* figures = Media::neighbours().drawing.figures;
  return figures != nullptr ? figures->names() : SharedList::create();
}

std::shared_ptr<SharedList> transitionNameList() {
  const Resource::TransitionList* transitions = Media::neighbours().drawing.transitions;
  return transitions != nullptr ? transitions->names() : SharedList::create();
}

}  // namespace Effect
