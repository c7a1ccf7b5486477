#include "effects/text_input.h"

namespace Effect {

TextInput::TextInput() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {
  speed.notify = text.notify = perCharacter.notify = autoLength.notify = true;
}

std::shared_ptr<SharedList> TextInput::decorationList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    const wchar_t* const names[] = {L"標準文字",       L"影付き文字",     L"影付き文字(薄)", L"縁取り文字",
                                    L"縁取り文字(細)", L"縁取り文字(太)", L"縁取り文字(角)"};
    for (std::int32_t i = 0; i < 7; ++i) made->insertName(i, names[i]);
    return made;
  }();
  return list;
}

std::shared_ptr<SharedList> TextInput::alignmentList() {
  static const std::shared_ptr<SharedList> list = [] {
    auto made = SharedList::create();
    const wchar_t* const names[] = {
        L"左寄せ[上]",    L"中央揃え[上]",  L"右寄せ[上]",    L"左寄せ[中]",    L"中央揃え[中]",  L"右寄せ[中]",
        L"左寄せ[下]",    L"中央揃え[下]",  L"右寄せ[下]",    L"縦書 上寄[右]", L"縦書 中央[右]", L"縦書 下寄[右]",
        L"縦書 上寄[中]", L"縦書 中央[中]", L"縦書 下寄[中]", L"縦書 上寄[左]", L"縦書 中央[左]", L"縦書 下寄[左]"};
    for (std::int32_t i = 0; i < 18; ++i) made->insertName(i, names[i]);
    return made;
  }();
  return list;
}

}  // namespace Effect
