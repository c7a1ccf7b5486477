#include "effects/item_lists.h"

#include "media/figure_list.h"
#include "media/neighbours.h"
#include "media/transition_list.h"

namespace Effect {

std::shared_ptr<SharedList> blendModeList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    const wchar_t* const names[] = {L"通常",     L"加算", L"減算", L"乗算", L"スクリーン", L"オーバーレイ", L"比較(明)",
                                    L"比較(暗)", L"輝度", L"色差", L"陰影", L"明暗",       L"差分"};
    for (std::int32_t i = 0; i < 13; ++i) made->insertName(i, names[i]);
    return made;
  }();
  return list;
}

std::shared_ptr<SharedList> figureNameList() {
  const Resource::FigureList* figures = Media::neighbours().drawing.figures;
  return figures != nullptr ? figures->names() : SharedList::create();
}

std::shared_ptr<SharedList> transitionNameList() {
  const Resource::TransitionList* transitions = Media::neighbours().drawing.transitions;
  return transitions != nullptr ? transitions->names() : SharedList::create();
}

}  // namespace Effect
