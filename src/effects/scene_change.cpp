#include "effects/scene_change.h"

#include "effects/item_lists.h"

namespace Effect {

std::shared_ptr<SharedList> SceneChange::transitionList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    const wchar_t* const names[] = {L"クロスフェード", L"暗転",       L"ホワイトアウト", L"スライス", L"ランダムライン",
                                    L"スライド",       L"押し出し",   L"スワップ",       L"縮小回転", L"回転",
                                    L"キューブ回転",   L"放射ブラー", L"ぼかし"};
    constexpr std::int32_t kBuiltins = 13;
    for (std::int32_t i = 0; i < kBuiltins; ++i) made->insertName(i, names[i]);
    const auto masks = transitionNameList();
    for (const auto& [index, name] : masks->getNames()) made->add(kBuiltins + index, name);
    return made;
  }();
  return list;
}

}  // namespace Effect
